#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/nfe_xml_logs.h"
#include "foundation/text/string_stream.h"
#include "foundation/nfe_log_texts.h"
#include "platform/exception.h"
#include "platform/string_list.h"

namespace trevolan {
namespace {

const std::string kChave = "35100599999999000191550010000012331000012351";

// Exchange logs come back from disk and may have been altered: each reader either refuses a
// hostile log with one of our exceptions or finds nothing in it; it never reads another file.
class HostileXmlLogsTest : public ::testing::Test {
protected:
    // What every reader makes of the log: "refused" or what it found, one reader a line.
    std::vector<std::string> Outcomes(const std::string& log) {
        const std::string dir = folder_.Path();
        const std::vector<std::function<std::string()>> readers = {
            [&] { return TvlxNFeXMLLogs::AchaNFeAssinadaLogEnvio(kChave, log, dir); },
            [&] { return TvlxNFeXMLLogs::AchaInfProtLogConsRec(kChave, log, dir); },
            [&] { return TvlxNFeXMLLogs::AchaInfProtLogConsNF(kChave, log, dir); },
            [&] {
                StringList keys;
                TvlxNFeXMLLogs::ListaChavesLogRecibo(log, 100, keys, dir);
                return keys.Text();
            },
            [&] {
                TvlxStringStream ids;
                TvlxNFeXMLLogs::ListaChavesLogEnv(log, ids, dir);
                return ids.DataString();
            },
        };
        std::vector<std::string> outcomes;
        for (const auto& reader : readers) {
            try {
                outcomes.push_back(reader());
            } catch (const Exception& error) {
                EXPECT_FALSE(error.Message().empty());
                outcomes.push_back("refused");
            }
        }
        return outcomes;
    }

    testing::TemporaryFolder folder_;
    testing::ProgramFolderOverride programFolder_{folder_.Path()};
};

std::string Recibo(const std::string& xMotivo) {
    return testing::LogConsultaRecibo({{kChave, "abc=", "100"}}) + "<!-- " + xMotivo + " -->";
}

TEST_F(HostileXmlLogsTest, HostileLogTextsAreRefusedOrGiveNothing) {
    std::string deep;
    for (int level = 0; level < 100000; ++level) deep += "<a>";
    const std::string refusedByAll[] = {
        "<!DOCTYPE r [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><r>&e;" + kChave + "</r>",
        "<!DOCTYPE r [<!ENTITY a \"aaaaaaaaaa\"><!ENTITY b "
        "\"&a;&a;&a;&a;&a;&a;&a;&a;\">]><r>&b;</r>",
        "<r>&e;</r>",
        "<r>" + deep + kChave,
        "<r>controle \x01\x1B " + kChave + "</r>",
        std::string("<r>nulo \0 ", 10) + kChave + "</r>",
        "<r>inv\xC3\x28lido " + kChave + "</r>",
    };
    for (const std::string& log : refusedByAll)
        EXPECT_EQ(Outcomes(log), std::vector<std::string>(5, "refused")) << log.substr(0, 80);
}

TEST_F(HostileXmlLogsTest, LongValuesAndHugeLogsAreReadWhole) {
    const std::string field(100000, 'x');
    const std::vector<std::string> outcomes = Outcomes(Recibo(field));
    EXPECT_NE(outcomes[1].find(kChave), std::string::npos);
    EXPECT_EQ(outcomes[3], kChave + "\r\n");
    // 50 MB in one value: loaded once and searched, nothing held twice over.
    const std::string huge = testing::LogConsultaNota({{kChave, std::string(50 << 20, 'y')}});
    const std::string infProt = TvlxNFeXMLLogs::AchaInfProtLogConsNF(kChave, huge, folder_.Path());
    EXPECT_GT(infProt.size(), 50u << 20);
    EXPECT_TRUE(infProt.starts_with("<infProt")) << infProt.substr(0, 80);
}

// A log name that points elsewhere: a device is never opened, and a relative name is only
// looked up by its file name inside the log folder.
TEST_F(HostileXmlLogsTest, NamesThatPointElsewhereAreNeverRead) {
    for (const char* name : {"/dev/zero", "/dev/stdin", "/dev/null", "/"})
        EXPECT_THROW(TvlxNFeXMLLogs::LoadLog(name, folder_.Path()), EvlxNFeLogNotFoundException)
            << name;
    for (const char* name : {"../../../../etc/passwd", "..\\..\\etc\\passwd", "../"})
        EXPECT_EQ(TvlxNFeXMLLogs::LoadLog(name, folder_.Path()), name);
    folder_.Write("passwd", testing::LogConsultaNota({{kChave, "abc="}}));
    EXPECT_EQ(Outcomes("../../../../etc/passwd")[2].find("root:"), std::string::npos);
}

}  // namespace
}  // namespace trevolan
