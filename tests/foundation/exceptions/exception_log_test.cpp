#include <gtest/gtest.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exception_log.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/convert.h"
#include "foundation/scoped_environment.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// Where a class sits in the tree decides what callers can catch.
static_assert(std::is_base_of_v<Exception, EvlxException>);
static_assert(std::is_base_of_v<EvlxFileNotFoundException, EvlxTemplateNotFoundException>);
static_assert(std::is_base_of_v<EvlxNFeException, EvlxNFeReportException>);
static_assert(std::is_base_of_v<EvlxDataSetException, EvlxNFeDataSetException>);
static_assert(std::is_base_of_v<EvlxNFeDataSetException, EvlxNfeDataSetConfigException>);
static_assert(!std::is_base_of_v<EvlxNFeException, EvlxNFeConvTX2>);
static_assert(!std::is_base_of_v<EvlxNFeException, EvlxNFeDataSetException>);

enum class Form { Plain, Formatted };

using Factory = std::function<std::unique_ptr<EvlxException>(Form)>;

constexpr const char* kFinishedMessage = "Arquivo x.jpg não encontrado.";

template <class T>
Factory MakeFactory() {
    return [](Form form) -> std::unique_ptr<EvlxException> {
        if (form == Form::Plain) return std::make_unique<T>(kFinishedMessage);
        return std::make_unique<T>(T::CreateFmt("Arquivo %s não encontrado.", {"x.jpg"}));
    };
}

struct ClassCase {
    const char* name;
    bool logs;
    Factory make;
};

#define CLASS_CASE(Name, Logs) (ClassCase{#Name, Logs, MakeFactory<Name>()})

const std::vector<ClassCase>& ClassCases() {
    static const std::vector<ClassCase> cases = {
        CLASS_CASE(EvlxException, false),
        CLASS_CASE(EvlxCheckParams, false),
        CLASS_CASE(EvlxFileNotFoundException, false),
        CLASS_CASE(EvlxTemplateNotFoundException, false),
        CLASS_CASE(EvlxDirNotFoundException, false),
        CLASS_CASE(EvlxSoapException, false),
        CLASS_CASE(EvlxLogException, false),
        CLASS_CASE(EvlxRedeException, false),
        CLASS_CASE(EvlxNFeException, true),
        CLASS_CASE(EvlxNFeConfigException, true),
        CLASS_CASE(EvlxNFeLogException, true),
        CLASS_CASE(EvlxNFeLogNotFoundException, true),
        CLASS_CASE(EvlxNFeAddressException, true),
        CLASS_CASE(EvlxNFeMaxSizeException, true),
        CLASS_CASE(EvlxNFeCheckParams, true),
        CLASS_CASE(EvlxNFeXmlDestinatario, true),
        CLASS_CASE(EvlxNFeNotaCanceladaDestinatario, true),
        CLASS_CASE(EvlxNFeEnviarNotaCanceladaDestinatario, true),
        CLASS_CASE(EvlxNFeVersaoManualException, true),
        CLASS_CASE(EvlxNFEConvertDateException, true),
        CLASS_CASE(EvlxNFeCheckTXT, true),
        CLASS_CASE(EvlxChaveNFeException, true),
        CLASS_CASE(EvlxNFeIDInutilizacao, true),
        CLASS_CASE(EvlxNFeRuleException, true),
        CLASS_CASE(EvlxNFeValidadeAssinatura, true),
        CLASS_CASE(EvlxNFeReportException, true),
        CLASS_CASE(EvlxDataSetException, false),
        CLASS_CASE(EvlxDataSetLoadTemplateException, false),
        CLASS_CASE(EvlxDataSetFileNotFoundException, false),
        CLASS_CASE(EvlxDataSetFieldNotFoundException, false),
        CLASS_CASE(EvlxNFeDataSetException, false),
        CLASS_CASE(EvlxNfeDataSetConfigException, false),
        CLASS_CASE(EvlxNFeConvTX2, false),
        CLASS_CASE(EvlxDependencyException, false),
        CLASS_CASE(EvlxSignatureException, false),
        CLASS_CASE(EvlxCertStoreException, false),
        CLASS_CASE(EvlxCertificateException, false),
        CLASS_CASE(EvlxConfigINIException, false),
        CLASS_CASE(EvlxPrintRBException, false),
    };
    return cases;
}

// The lines of a log; every line must end in CR LF, so a file that does not is reported.
std::vector<std::string> LogLines(const std::string& path) {
    const std::string content = ReadFile(path);
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        if (end == std::string::npos) {
            ADD_FAILURE() << "log does not end in CR LF: " << content;
            break;
        }
        lines.push_back(content.substr(start, end - start));
        start = end + 2;
    }
    return lines;
}

const std::regex kLinePattern(
    R"(^\[(\d{2})/(\d{2})/(\d{4}) (\d{2}):(\d{2}):(\d{2}):(\d{3})\] (\d+) (-  |- )(\w+) : (.*)$)");

std::string CurrentThreadId() { return IntToStr(static_cast<long>(::syscall(SYS_gettid))); }

class ExceptionLogTest : public ::testing::Test {
protected:
    std::string LogPath() const { return folder_.Path() + "nfe_exception.log"; }

    TemporaryFolder folder_;
    ProgramFolderOverride programFolder_{folder_.Path()};
};

TEST_F(ExceptionLogTest, EveryClassLogsByBranchWithTheSpacingOfItsConstructionForm) {
    for (const ClassCase& classCase : ClassCases()) {
        for (Form form : {Form::Plain, Form::Formatted}) {
            SCOPED_TRACE(std::string(classCase.name) +
                         (form == Form::Plain ? " plain" : " formatted"));
            std::filesystem::remove(LogPath());

            const std::unique_ptr<EvlxException> created = classCase.make(form);

            EXPECT_STREQ(created->ClassName(), classCase.name);
            EXPECT_EQ(created->Message(), kFinishedMessage);
            EXPECT_EQ(dynamic_cast<EvlxNFeException*>(created.get()) != nullptr, classCase.logs);
            if (!classCase.logs) {
                EXPECT_FALSE(std::filesystem::exists(LogPath()));
                EXPECT_EQ(created->GetLogFile(), "");
                continue;
            }
            EXPECT_EQ(created->GetLogFile(), LogPath());
            const std::vector<std::string> lines = LogLines(LogPath());
            ASSERT_EQ(lines.size(), 1u);
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(lines[0], parts, kLinePattern)) << lines[0];
            EXPECT_EQ(parts[8], CurrentThreadId());
            EXPECT_EQ(parts[9], form == Form::Plain ? "-  " : "- ");
            EXPECT_EQ(parts[10], classCase.name);
            EXPECT_EQ(parts[11], kFinishedMessage);
        }
    }
}

TEST_F(ExceptionLogTest, TimestampFieldsAreInRange) {
    EvlxNFeException("x");
    std::smatch parts;
    const std::vector<std::string> lines = LogLines(LogPath());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(std::regex_match(lines[0], parts, kLinePattern)) << lines[0];
    const auto field = [&](int index) { return StrToInt(parts[index].str()); };
    EXPECT_GE(field(1), 1);
    EXPECT_LE(field(1), 31);
    EXPECT_GE(field(2), 1);
    EXPECT_LE(field(2), 12);
    EXPECT_GE(field(3), 2000);
    EXPECT_LE(field(4), 23);
    EXPECT_LE(field(5), 59);
    EXPECT_LE(field(6), 60);
    EXPECT_LE(field(7), 999);
}

TEST_F(ExceptionLogTest, ObjectCreatedAndDiscardedStillLogs) {
    { EvlxNFeReportException discarded("Logotipo não encontrado."); }
    const std::vector<std::string> lines = LogLines(LogPath());
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find("-  EvlxNFeReportException : Logotipo não encontrado."),
              std::string::npos);
}

TEST_F(ExceptionLogTest, ThrowingCatchingAndCopyingAddNoLines) {
    std::exception_ptr kept;
    try {
        throw EvlxNFeCheckParams::CreateFmt("Data %s inválida.", {"2011-13-01"});
    } catch (const EvlxNFeCheckParams& caught) {
        const EvlxNFeCheckParams copy = caught;
        EXPECT_EQ(copy.Message(), "Data 2011-13-01 inválida.");
        kept = std::current_exception();
    }
    try {
        std::rethrow_exception(kept);
    } catch (const EvlxNFeException& byBase) {
        EXPECT_STREQ(byBase.ClassName(), "EvlxNFeCheckParams");
    }
    EXPECT_EQ(LogLines(LogPath()).size(), 1u);
}

TEST_F(ExceptionLogTest, SettingTheLogFileAfterwardsWritesNothing) {
    EvlxCheckParams quiet("sem log");
    quiet.SetLogFile(LogPath());
    EXPECT_EQ(quiet.GetLogFile(), LogPath());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ExceptionLogTest, MissingFileIsCreatedAndLaterLinesAreAppended) {
    const std::string earlier = "[01/01/2011 00:00:00:000] 1 -  EvlxNFeException : antes\r\n";
    folder_.Write("nfe_exception.log", earlier);
    EvlxNFeException("primeira");
    EvlxNFeLogException::CreateFmt("segunda %d", {2});
    const std::string content = ReadFile(LogPath());
    EXPECT_EQ(content.rfind(earlier, 0), 0u);
    const std::vector<std::string> lines = LogLines(LogPath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(" -  EvlxNFeException : primeira"), std::string::npos);
    EXPECT_NE(lines[2].find(" - EvlxNFeLogException : segunda 2"), std::string::npos);
}

TEST_F(ExceptionLogTest, MessageIsWrittenUnchangedEvenAcrossLines) {
    EvlxNFeException("linha um\r\nlinha dois\rfim");
    const std::string content = ReadFile(LogPath());
    const std::string tail = " -  EvlxNFeException : linha um\r\nlinha dois\rfim\r\n";
    ASSERT_GE(content.size(), tail.size());
    EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
}

TEST_F(ExceptionLogTest, AppendLogLineRaisesWhenTheFileCannotBeWritten) {
    const std::string blocker = folder_.Write("blocker", "a regular file");
    const std::string target = blocker + "/exchange.log";
    try {
        AppendLogLine("linha", target);
        FAIL() << "no exception";
    } catch (const EvlxLogException& failure) {
        EXPECT_EQ(failure.Message(), "Não foi possível gravar o log no arquivo " + target + ".");
    }
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ExceptionLogTest, AppendLogLineAppendsLineAndCrLf) {
    const std::string target = folder_.Path() + "exchange.log";
    AppendLogLine("<retConsStatServ/>", target);
    AppendLogLine("ç", target);
    EXPECT_EQ(ReadFile(target), "<retConsStatServ/>\r\nç\r\n");
}

TEST(ExceptionLogFallbackTest, UnwritableProgramFolderLogsToTheStateFolder) {
    TemporaryFolder folder;
    const std::string blocker = folder.Write("blocker", "a regular file");
    ProgramFolderOverride programFolder(blocker + "/program");
    ScopedEnvironment stateHome("XDG_STATE_HOME", folder.Path() + "state");

    EvlxNFeReportException created("Modelo ausente.");

    const std::string fallback = folder.Path() + "state/trevolan/nfe_exception.log";
    EXPECT_EQ(created.GetLogFile(), fallback);
    EXPECT_STREQ(created.ClassName(), "EvlxNFeReportException");
    const std::vector<std::string> lines = LogLines(fallback);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_NE(lines[0].find(" -  EvlxNFeReportException : Modelo ausente."), std::string::npos);
}

TEST(ExceptionLogFallbackTest, ExceptionKeepsItsClassWhenNoLogCanBeWritten) {
    TemporaryFolder folder;
    const std::string blocker = folder.Write("blocker", "a regular file");
    ProgramFolderOverride programFolder(blocker + "/program");
    ScopedEnvironment stateHome("XDG_STATE_HOME", blocker + "/state");

    try {
        throw EvlxNFeRuleException::CreateFmt("Regra %s violada.", {"E01"});
    } catch (const EvlxNFeRuleException& failure) {
        EXPECT_EQ(failure.Message(), "Regra E01 violada.");
    } catch (const EvlxLogException& failure) {
        FAIL() << "the log failure replaced the exception: " << failure.Message();
    }
}

TEST_F(ExceptionLogTest, LinesFromManyThreadsNeverInterleave) {
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 200;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        threads.emplace_back([thread] {
            for (int line = 0; line < kLinesPerThread; ++line)
                EvlxNFeException::CreateFmt("thread %d linha %d", {thread, line});
        });
    }
    for (std::thread& thread : threads) thread.join();

    const std::vector<std::string> lines = LogLines(LogPath());
    ASSERT_EQ(lines.size(), static_cast<std::size_t>(kThreads * kLinesPerThread));
    std::set<std::string> messages;
    std::map<std::string, std::string> threadIdOf;
    const std::regex messagePattern(R"(thread (\d+) linha \d+)");
    for (const std::string& line : lines) {
        std::smatch parts;
        ASSERT_TRUE(std::regex_match(line, parts, kLinePattern)) << line;
        const std::string message = parts[11];
        std::smatch messageParts;
        ASSERT_TRUE(std::regex_match(message, messageParts, messagePattern)) << line;
        messages.insert(message);
        auto [entry, inserted] = threadIdOf.emplace(messageParts[1], parts[8]);
        EXPECT_EQ(entry->second, parts[8]) << line;
    }
    EXPECT_EQ(messages.size(), lines.size());
    EXPECT_EQ(threadIdOf.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace trevolan
