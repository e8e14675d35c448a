/*
 * Checks how the component lists, reads and shows the XML files in its log folder.
 * ComponentFolderTest provides a component and its log folder, and SetUp fills that folder with
 * one file or folder for each kind of log. List turns each filter into the names it matches,
 * relative to the folder. RecordingNFe captures the XML that VisualizarDanfeLog would send to the
 * driver.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nfe/component_folder.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/file_io.h"

namespace trevolan::testing {
namespace {

// Keeps the XML each DANFE action hands to the library instead of loading it.
class RecordingNFe : public TvlxNFe {
public:
    void ExecutarDriverImpressao(const std::string& /*aDriverDLL*/, const std::string& aAcao,
                                 const std::string& aXML) override {
        // Each call is kept as "action:xml", so one string comparison checks both values.
        calls.push_back(aAcao + ":" + aXML);
    }
    std::vector<std::string> calls;
};

class LogListingTest : public ComponentFolderTest {
protected:
    void SetUp() override {
        for (const char* name :
             {"2-env-lot.xml", "3-ped-rec.xml", "1-pro-rec.xml", "4-rec.xml", "5-ped-can.xml",
              "6-can.xml", "7-nfe.xml", "123-nfe.xml", "8-SIT.XML", "notas.txt"})
            WriteFileAtomically(LogFolder() + name, "<x/>");
        // A folder whose name looks like a log, to show that listing includes folders.
        std::filesystem::create_directory(LogFolder() + "9-sta.xml");
    }

    std::vector<std::string> List(TLogFilter filter, const std::string& custom = "") {
        StringList list;
        // The stale entry makes the path check below fail unless ListarLogs clears the list before
        // filling it.
        list.Add("anterior");
        nfe_->ListarLogs(&list, filter, custom);
        std::vector<std::string> names;
        for (const std::string& path : list.Lines()) {
            EXPECT_TRUE(path.starts_with(LogFolder())) << path;
            names.push_back(path.substr(LogFolder().size()));
        }
        return names;
    }
};

using Names = std::vector<std::string>;

TEST_F(LogListingTest, FiltersBecomeMasksMatchedWithoutRegardToCase) {
    // Names come back sorted, and the rec filter also matches the ped-rec and pro-rec files.
    EXPECT_EQ(List(lfRec), (Names{"1-pro-rec.xml", "3-ped-rec.xml", "4-rec.xml"}));
    EXPECT_EQ(List(lfPedRec), Names{"3-ped-rec.xml"});
    EXPECT_EQ(List(lfCan), (Names{"5-ped-can.xml", "6-can.xml"}));
    EXPECT_EQ(List(lfSit), Names{"8-SIT.XML"});
    EXPECT_EQ(List(lfSta), Names{"9-sta.xml"});  // folders are listed too
    EXPECT_EQ(List(lfInu), Names{});
    EXPECT_EQ(List(lfNFe, "123"), Names{"123-nfe.xml"});
    // A blank number matches like no number at all, so every nfe log is listed.
    EXPECT_EQ(List(lfNFe, "  "), (Names{"123-nfe.xml", "7-nfe.xml"}));
    EXPECT_EQ(List(lfCustom, "*.txt"), Names{"notas.txt"});
    // 10 entries: the nine files ending in .xml or .XML plus the 9-sta.xml folder; notas.txt is
    // left out.
    EXPECT_EQ(List(lfXml).size(), 10u);
}

TEST_F(LogListingTest, MasksStayInsideTheLogFolder) {
    WriteFileAtomically(ProgramFolder() + "segredo.txt", "x");
    StringList list;
    for (const char* mask : {"../*.txt", "..\\*.txt", "/etc/*"})
        EXPECT_THROW(nfe_->ListarLogs(&list, lfCustom, mask), EvlxNFeCheckParams) << mask;
    EXPECT_THROW(nfe_->ListarLogs(&list, lfXml, "/../"), EvlxNFeCheckParams);
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { nfe_->ListarLogs(nullptr, lfXml, ""); }),
              "Parâmetro aList não foi instanciado (nil).");
    nfe_->SetDiretorioLog("");
    // With no log folder set, listing fails with a log error, not a parameter error.
    EXPECT_THROW(nfe_->ListarLogs(&list, lfXml, ""), EvlxNFeLogException);
}

TEST_F(LogListingTest, ReadingALogEndsEveryLineWithCrLf) {
    WriteFileAtomically(LogFolder() + "linhas-rec.xml", "<a/>\n<b/>\r\n<c/>");
    // Both LF and CRLF endings become CRLF, and the last line gains one as well.
    EXPECT_EQ(nfe_->LerLog(LogFolder() + "linhas-rec.xml"), "<a/>\r\n<b/>\r\n<c/>\r\n");
    // A path relative to the program folder, written with a backslash, reaches the same file.
    EXPECT_EQ(nfe_->LerLog("Log\\linhas-rec.xml"), "<a/>\r\n<b/>\r\n<c/>\r\n");
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { nfe_->LerLog(LogFolder() + "nada.xml"); }),
              "Arquivo de log " + LogFolder() + "nada.xml não encontrado.");
}

TEST_F(LogListingTest, DanfeOfASentBatchShowsItsFirstNote) {
    const auto recorder = TvlxCustomGov::Create<RecordingNFe>();
    const std::string sent = LogFolder() + "7-env-lot.xml";
    WriteFileAtomically(
        sent,
        "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
        "<idLote>7</idLote><NFe><infNFe Id=\"NFe1\"/></NFe><NFe><infNFe Id=\"NFe2\"/></NFe>"
        "</enviNFe>");
    recorder->VisualizarDanfeLog(sent);
    ASSERT_EQ(recorder->calls.size(), 1u);
    // Only the first note of the batch is shown, and it carries the batch's namespace declaration.
    EXPECT_EQ(recorder->calls[0],
              "Visualizar:<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">"
              "<infNFe Id=\"NFe1\"/></NFe>");

    const std::string answer = LogFolder() + "4-rec.xml";
    // The return file holds only "<x/>", which has no note, so it is reported as invalid XML.
    EXPECT_EQ(MessageOf<EvlxNFeLogException>([&] { recorder->VisualizarDanfeLog(answer); }),
              "O XML contido em " + answer + " é inválido.");
    EXPECT_THROW(recorder->VisualizarDanfeLog(LogFolder() + "nada.xml"), EvlxNFeCheckParams);
}

}  // namespace
}  // namespace trevolan::testing
