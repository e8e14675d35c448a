/*
 * Tests the exception classes' logging and the AppendLogLine writer. A table of exception classes
 * builds each one from a finished message and again through CreateFmt. Only classes derived from
 * EvlxNFeException must then append one CR LF line to nfe_exception.log, with a separator that
 * differs between the two forms. Fixture tests point the program folder at a temporary folder.
 * Fallback tests block it with a regular file so the log must go to a state folder, and they check
 * that folders or names other users control are passed over. Further tests cover appending,
 * failure messages, FIFOs and concurrent writers.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <exception>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <type_traits>
#include <utility>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exception_log.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/scoped_environment.h"
#include "platform/convert.h"
#include "platform/file_io.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::ScopedEnvironment;
using testing::TemporaryFolder;

// Where a class sits in the tree decides what callers can catch.
static_assert(std::is_base_of_v<Exception, EvlxException>);
// Report and data-set classes nest under their families, while EvlxNFeConvTX2 and
// EvlxNFeDataSetException stay outside EvlxNFeException despite their names, which is why the
// table marks them as not logging.
static_assert(std::is_base_of_v<EvlxFileNotFoundException, EvlxTemplateNotFoundException>);
static_assert(std::is_base_of_v<EvlxNFeException, EvlxNFeReportException>);
static_assert(std::is_base_of_v<EvlxDataSetException, EvlxNFeDataSetException>);
static_assert(std::is_base_of_v<EvlxNFeDataSetException, EvlxNfeDataSetConfigException>);
static_assert(!std::is_base_of_v<EvlxNFeException, EvlxNFeConvTX2>);
static_assert(!std::is_base_of_v<EvlxNFeException, EvlxNFeDataSetException>);

// Plain passes the finished message to the constructor and Formatted goes through CreateFmt; the
// log separator tells the two apart.
enum class Form { Plain, Formatted };

using Factory = std::function<std::unique_ptr<EvlxException>(Form)>;

// Both forms must yield this exact text: CreateFmt with "Arquivo %s não encontrado." and "x.jpg"
// gives the same string, so one expectation serves both.
constexpr const char* kFinishedMessage = "Arquivo x.jpg não encontrado.";

template <class T>
Factory MakeFactory() {
    // A lambda rather than an object, so each call constructs afresh and logs after the test has
    // removed the log.
    return [](Form form) -> std::unique_ptr<EvlxException> {
        if (form == Form::Plain) return std::make_unique<T>(kFinishedMessage);
        // The main test expects exactly one line per construction, so handing the CreateFmt result
        // to make_unique must not log a second time.
        return std::make_unique<T>(T::CreateFmt("Arquivo %s não encontrado.", {"x.jpg"}));
    };
}

// One table row: the name ClassName() must return, whether the class logs (tied below to being an
// EvlxNFeException), and its factory.
struct ClassCase {
    const char* name;
    bool logs;
    Factory make;
};

// Stringizing the type gives the row's name, so the name and the constructed type cannot disagree.
#define CLASS_CASE(Name, Logs) (ClassCase{#Name, Logs, MakeFactory<Name>()})

const std::vector<ClassCase>& ClassCases() {
    // A function-local static, built once on first use and shared by every loop pass.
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
    // Each piece up to a CR LF becomes one line, so a message holding CR LF splits in two here;
    // the multi-line test compares raw content for that reason.
    while (start < content.size()) {
        const std::size_t end = content.find("\r\n", start);
        // A trailing fragment without CR LF fails the test, but the complete lines found so far
        // are still returned: "a\r\nb" gives {"a"} plus a failure.
        if (end == std::string::npos) {
            ADD_FAILURE() << "log does not end in CR LF: " << content;
            break;
        }
        lines.push_back(content.substr(start, end - start));
        // Skips the two bytes of CR LF.
        start = end + 2;
    }
    return lines;
}

// Groups 1–3 are day, month and year, 4–7 hours, minutes, seconds and milliseconds, 8 the thread
// id, 9 the separator "-  " or "- ", 10 the class name and 11 the message.
const std::regex kLinePattern(
    R"(^\[(\d{2})/(\d{2})/(\d{4}) (\d{2}):(\d{2}):(\d{2}):(\d{3})\] (\d+) (-  |- )(\w+) : (.*)$)");

// The test expects group 8 to equal the kernel thread id of the thread that built the exception,
// which SYS_gettid returns.
std::string CurrentThreadId() { return IntToStr(static_cast<long>(::syscall(SYS_gettid))); }

class ExceptionLogTest : public ::testing::Test {
protected:
    // Names are appended without a separator, so Path() is expected to end in one.
    std::string LogPath() const { return folder_.Path() + "nfe_exception.log"; }

    TemporaryFolder folder_;
    // Declared after folder_, so it is built with the temporary path and, destroyed in reverse
    // order, ends before the folder does.
    ProgramFolderOverride programFolder_{folder_.Path()};
};

TEST_F(ExceptionLogTest, EveryClassLogsByBranchWithTheSpacingOfItsConstructionForm) {
    for (const ClassCase& classCase : ClassCases()) {
        for (Form form : {Form::Plain, Form::Formatted}) {
            SCOPED_TRACE(std::string(classCase.name) +
                         (form == Form::Plain ? " plain" : " formatted"));
            // Each case starts without a log, so the single line counted is this construction's
            // own.
            std::filesystem::remove(LogPath());

            const std::unique_ptr<EvlxException> created = classCase.make(form);

            EXPECT_STREQ(created->ClassName(), classCase.name);
            EXPECT_EQ(created->Message(), kFinishedMessage);
            // The logs flag must match the class tree, so a mislabelled row fails here rather than
            // in the file checks.
            EXPECT_EQ(dynamic_cast<EvlxNFeException*>(created.get()) != nullptr, classCase.logs);
            if (!classCase.logs) {
                EXPECT_FALSE(std::filesystem::exists(LogPath()));
                // Classes that do not log report an empty log file name.
                EXPECT_EQ(created->GetLogFile(), "");
                continue;
            }
            EXPECT_EQ(created->GetLogFile(), LogPath());
            const std::vector<std::string> lines = LogLines(LogPath());
            ASSERT_EQ(lines.size(), 1u);
            std::smatch parts;
            ASSERT_TRUE(std::regex_match(lines[0], parts, kLinePattern)) << lines[0];
            EXPECT_EQ(parts[8], CurrentThreadId());
            // Plain construction writes "-  EvlxNFeException : ..." with two spaces, CreateFmt
            // writes "- EvlxNFeException : ..." with one.
            EXPECT_EQ(parts[9], form == Form::Plain ? "-  " : "- ");
            EXPECT_EQ(parts[10], classCase.name);
            EXPECT_EQ(parts[11], kFinishedMessage);
        }
    }
}

TEST_F(ExceptionLogTest, TimestampFieldsAreInRange) {
    // A temporary that dies at once; construction alone must write the line.
    EvlxNFeException("x");
    std::smatch parts;
    const std::vector<std::string> lines = LogLines(LogPath());
    ASSERT_EQ(lines.size(), 1u);
    ASSERT_TRUE(std::regex_match(lines[0], parts, kLinePattern)) << lines[0];
    // Minutes and hours need no lower bound because \d{2} excludes signs; seconds may reach 60 for
    // a leap second.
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
        // Only this construction may log: the copy, the stored exception_ptr, the rethrow and the
        // catch by base class add nothing, and ClassName stays the most derived one.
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
    // EvlxCheckParams is not an EvlxNFeException, so construction writes nothing, and setting the
    // path afterwards only records it.
    EvlxCheckParams quiet("sem log");
    quiet.SetLogFile(LogPath());
    EXPECT_EQ(quiet.GetLogFile(), LogPath());
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ExceptionLogTest, MissingFileIsCreatedAndLaterLinesAreAppended) {
    // A line already in the file must stay as the prefix; the rfind with position 0 below checks
    // exactly that.
    const std::string earlier = "[01/01/2011 00:00:00:000] 1 -  EvlxNFeException : antes\r\n";
    folder_.Write("nfe_exception.log", earlier);
    EvlxNFeException("primeira");
    // CreateFmt formats %d with the integer 2 into "segunda 2", logged with the one-space
    // separator.
    EvlxNFeLogException::CreateFmt("segunda %d", {2});
    const std::string content = ReadFile(LogPath());
    EXPECT_EQ(content.rfind(earlier, 0), 0u);
    const std::vector<std::string> lines = LogLines(LogPath());
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_NE(lines[1].find(" -  EvlxNFeException : primeira"), std::string::npos);
    EXPECT_NE(lines[2].find(" - EvlxNFeLogException : segunda 2"), std::string::npos);
}

TEST_F(ExceptionLogTest, MessageIsWrittenUnchangedEvenAcrossLines) {
    // The embedded CR LF and lone CR are written byte for byte, followed by the line's own CR LF.
    EvlxNFeException("linha um\r\nlinha dois\rfim");
    const std::string content = ReadFile(LogPath());
    const std::string tail = " -  EvlxNFeException : linha um\r\nlinha dois\rfim\r\n";
    ASSERT_GE(content.size(), tail.size());
    EXPECT_EQ(content.substr(content.size() - tail.size()), tail);
}

TEST_F(ExceptionLogTest, AppendLogLineRaisesWhenTheFileCannotBeWritten) {
    // A regular file used as a folder makes "blocker/exchange.log" impossible to open, forcing the
    // failure path.
    const std::string blocker = folder_.Write("blocker", "a regular file");
    const std::string target = blocker + "/exchange.log";
    try {
        AppendLogLine("linha", target);
        FAIL() << "no exception";
    } catch (const EvlxLogException& failure) {
        EXPECT_EQ(failure.Message(), "Não foi possível gravar o log no arquivo " + target + ".");
    }
    // EvlxLogException is not an EvlxNFeException, so reporting the failure must not itself write
    // to nfe_exception.log.
    EXPECT_FALSE(std::filesystem::exists(LogPath()));
}

TEST_F(ExceptionLogTest, AppendLogLineAppendsLineAndCrLf) {
    const std::string target = folder_.Path() + "exchange.log";
    // Each call appends the text and CR LF; the two-byte UTF-8 ç passes unchanged.
    AppendLogLine("<retConsStatServ/>", target);
    AppendLogLine("ç", target);
    EXPECT_EQ(ReadFile(target), "<retConsStatServ/>\r\nç\r\n");
}

// A FIFO laid at an exchange log's name, also between the look at the name and its open, is
// refused at once: the writer never waits for a reader. Run in a child under a generous bound, so
// a hang fails the test instead of stopping the suite.
TEST_F(ExceptionLogTest, AppendLogLineNeverWaitsOnAFifoLaidAtTheName) {
    // Many calls widen the chance that the planter swaps the name between the writer's check and
    // its open.
    constexpr int kCalls = 20000;
    const std::string target = folder_.Path() + "exchange.log";
    const auto outcome = testing::RunInChild({.seconds = 120}, [&] {
        std::atomic<bool> done{false};
        std::thread planter([&] {
            // The planter keeps turning the name into a fresh FIFO, so calls may meet a FIFO, no
            // file, or a regular file made by the writer.
            while (!done) {
                ::unlink(target.c_str());
                ::mkfifo(target.c_str(), 0644);
                std::this_thread::yield();
            }
        });
        int ended = 0;
        for (int call = 0; call < kCalls; ++call) {
            try {
                AppendLogLine("<xml/>", target);
            } catch (const EvlxLogException&) {
            }
            ++ended;
        }
        done = true;
        planter.join();
        return std::to_string(ended);
    });
    EXPECT_EQ(outcome, std::to_string(kCalls));
}

TEST(ExceptionLogFallbackTest, UnwritableProgramFolderLogsToTheStateFolder) {
    TemporaryFolder folder;
    const std::string blocker = folder.Write("blocker", "a regular file");
    // A program folder beneath a regular file cannot exist, so the log must fall back to the state
    // folder.
    ProgramFolderOverride programFolder(blocker + "/program");
    // The state folder does not exist yet; the expected fallback path shows the code creates its
    // subfolders.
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
    // The state folder and HOME both lie beneath the blocker file, so no log can be written
    // anywhere.
    ScopedEnvironment stateHome("XDG_STATE_HOME", blocker + "/state");
    ScopedEnvironment home("HOME", blocker + "/home");

    try {
        throw EvlxNFeRuleException::CreateFmt("Regra %s violada.", {"E01"});
    } catch (const EvlxNFeRuleException& failure) {
        EXPECT_EQ(failure.Message(), "Regra E01 violada.");
    } catch (const EvlxLogException& failure) {
        FAIL() << "the log failure replaced the exception: " << failure.Message();
    }
}

// A folder everyone may write to lets anyone make "trevolan/" there first and lay a link at the
// log's name: such a place is passed over for the next, and the log made there is private.
TEST(ExceptionLogFallbackTest, StateFoldersThatOthersControlArePassedOver) {
    // Holds the ids of an unprivileged user when the system has one; without it, or without root,
    // the test skips.
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a folder to another user";
    TemporaryFolder folder;
    const std::string blocker = folder.Write("blocker", "a regular file");
    ProgramFolderOverride programFolder(blocker + "/program");
    ScopedEnvironment home("HOME", folder.Path() + "home");
    // A root-owned file with mode 0600 that must still read "theirs\r\n" afterwards, proving no
    // write followed a link to it.
    const std::string victim = folder.Write("victim/own.log", "theirs\r\n");
    ASSERT_EQ(::chmod(victim.c_str(), 0600), 0);
    const std::string shared = testing::MakeSharedFolder(folder.Path() + "shared");

    // Two state folders rejected for different reasons: one owned by another user with a link laid
    // at the log's name, one owned by the process but mode 0777.
    const struct {
        const char* name;
        uid_t owner;
        bool linked;  // a link to another file laid at the log's name
    } stateFolders[] = {
        {"planted", nobody->uid, true},  // another user's
        {"open", ::geteuid(), false},    // the process's own, but open to everyone
    };
    for (const auto& tested : stateFolders) {
        SCOPED_TRACE(tested.name);
        const std::string stateHome = shared + "/" + tested.name;
        const std::string trevolan = stateHome + "/trevolan";
        std::filesystem::create_directories(trevolan);
        if (tested.linked) {
            const std::string link = trevolan + "/nfe_exception.log";
            std::filesystem::create_symlink(victim, link);
            // lchown changes the link itself, leaving the victim's owner as it was.
            ASSERT_EQ(::lchown(link.c_str(), tested.owner, tested.owner), 0);
        }
        ASSERT_EQ(::chown(trevolan.c_str(), tested.owner, tested.owner), 0);
        ASSERT_EQ(::chmod(trevolan.c_str(), 0777), 0);
        ScopedEnvironment stateHomeVariable("XDG_STATE_HOME", stateHome);

        const EvlxNFeException created("Falha registrada.");

        EXPECT_EQ(ReadFile(victim), "theirs\r\n");
        // HOME's .local/state is the next place tried once the state folder is rejected.
        const std::string ownLog = folder.Path() + "home/.local/state/trevolan/nfe_exception.log";
        EXPECT_EQ(created.GetLogFile(), ownLog);
        EXPECT_EQ(LogLines(ownLog).size(), 1u);
        // The open folder must not get a log file; in the planted case the link stays and is not
        // checked here.
        EXPECT_FALSE(std::filesystem::exists(trevolan + "/nfe_exception.log") && !tested.linked);
        // Removed so the next row counts only its own line.
        std::filesystem::remove(ownLog);
    }
    struct stat info {};
    ASSERT_EQ(::stat((folder.Path() + "home/.local/state/trevolan").c_str(), &info), 0);
    // The code makes its own fallback folder with mode 0700 and, checked next, the log file with
    // 0600.
    EXPECT_EQ(info.st_mode & 07777, 0700u);
    // A new exception recreates the removed log so the file's mode can be read.
    EvlxNFeException("Mais uma.");
    ASSERT_EQ(
        ::stat((folder.Path() + "home/.local/state/trevolan/nfe_exception.log").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
}

// Earlier versions made the state folder with the umask's mode: 0775 under a umask of 002 with
// a group of the user's own. It is still the user's and the line lands there, while a file of
// another user, or a second name of another file of the user's, laid at the log's name by
// someone of that group gets nothing.
TEST(ExceptionLogFallbackTest, TheUsersOwnStateFolderIsUsedWhateverItsGroupMayDo) {
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may run a test as another user";
    TemporaryFolder folder;  // the program folder, which nobody may read but not write to
    // Readable but not writable by the other user, so runs as that user must fall back to HOME.
    ASSERT_EQ(::chmod(folder.Path().c_str(), 0755), 0);
    ProgramFolderOverride programFolder(folder.Path());
    const std::string home = folder.Path() + "home";
    const std::string trevolan = home + "/.local/state/trevolan";
    std::filesystem::create_directories(trevolan);
    const std::string notes = folder.Write("home/notas.txt", "notas\n");
    // The whole chain from home down to the log folder, plus notes, belongs to the other user.
    for (const std::string& owned :
         {home, home + "/.local", home + "/.local/state", trevolan, notes})
        ASSERT_EQ(::chown(owned.c_str(), nobody->uid, nobody->gid), 0);
    ASSERT_EQ(::chmod(trevolan.c_str(), 0775), 0);
    const std::string log = trevolan + "/nfe_exception.log";
    // A root-owned file made writable by everyone, so only its owner, not its mode, can cause the
    // refusal.
    const auto layRootsFile = [&] {
        folder.Write("home/.local/state/trevolan/nfe_exception.log", "root\n");
        ASSERT_EQ(::chmod(log.c_str(), 0666), 0);  // writable by every user, nobody included
    };

    const struct {
        const char* laid;
        std::function<void()> lay;
        bool lands;
    } cases[] = {
        {"nothing", [] {}, true},
        {"another user's file", layRootsFile, false},
        {"a second name of the user's file",
         [&] { ASSERT_EQ(::link(notes.c_str(), log.c_str()), 0); }, false},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.laid);
        // Each row starts with nothing at the log's name.
        std::filesystem::remove(log);
        tested.lay();
        // The content before the run, which refused rows must leave untouched.
        const std::string before = std::filesystem::exists(log) ? ReadFile(log) : "";
        // An empty result fails the assertion here, whereas the no-HOME test below treats it as a
        // skip.
        const std::optional<std::string> logFile = testing::RunAsNobody([&] {
            ::setenv("HOME", home.c_str(), 1);
            ::unsetenv("XDG_STATE_HOME");
            return EvlxNFeException("Falha registrada.").GetLogFile();
        });
        ASSERT_TRUE(logFile.has_value());
        // Even a refused write reports the log path it chose.
        EXPECT_EQ(*logFile, log);
        if (tested.lands) {
            const std::vector<std::string> lines = LogLines(log);
            ASSERT_EQ(lines.size(), 1u);
            EXPECT_NE(lines[0].find(" -  EvlxNFeException : Falha registrada."), std::string::npos);
            struct stat info {};
            ASSERT_EQ(::stat(log.c_str(), &info), 0);
            // A log that lands is created by the other user and private to it.
            EXPECT_EQ(info.st_uid, nobody->uid);
            EXPECT_EQ(info.st_mode & 07777, 0600u);
        } else {
            EXPECT_EQ(ReadFile(log), before);
        }
    }
    EXPECT_EQ(ReadFile(notes), "notas\n");
    struct stat info {};
    ASSERT_EQ(::stat(trevolan.c_str(), &info), 0);
    // The code leaves the existing folder's 0775 mode as it found it.
    EXPECT_EQ(info.st_mode & 07777, 0775u);
}

// Services and cron jobs often run without HOME: the log must not fall back to a folder under
// the shared temporary folder, which any user could have made first.
TEST(ExceptionLogFallbackTest, WithoutAHomeNothingIsLoggedUnderTheSharedTemporaryFolder) {
    TemporaryFolder folder;  // the program folder, which nobody may not write to
    ProgramFolderOverride programFolder(folder.Path());
    const std::string temporaryLog = "/tmp/.local/state/trevolan/nfe_exception.log";
    // The stamp of the shared temporary path before the run; an equal stamp afterwards means
    // nothing there was made or changed.
    const std::string before = FileStamp(temporaryLog);
    const std::optional<std::string> logFile = testing::RunAsNobody([] {
        ::unsetenv("HOME");
        ::unsetenv("XDG_STATE_HOME");
        const EvlxNFeException created("Sem pasta de log.");
        // Class name and log path joined by a space, so both can be checked outside the run as the
        // other user.
        return std::string(created.ClassName()) + " " + created.GetLogFile();
    });
    if (!logFile) GTEST_SKIP() << "only root may run a test as another user";
    EXPECT_EQ(logFile->rfind("EvlxNFeException ", 0), 0u) << *logFile;
    // No log path under /tmp is accepted; an empty path passes.
    EXPECT_EQ(logFile->find("/tmp/"), std::string::npos) << *logFile;
    EXPECT_EQ(FileStamp(temporaryLog), before);
}

// The component's exchange logs go into a folder the user names, which may be shared: another
// user's link or file there neither takes the lines elsewhere nor receives them.
TEST(ExchangeLogTest, LinksAndFilesOfOtherUsersInASharedLogFolderAreRefused) {
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a file to another user";
    TemporaryFolder folder;
    const std::string shared = testing::MakeSharedFolder(folder.Path() + "logs");
    const std::string elsewhere = folder.Write("elsewhere.log", "");
    const std::string planted = folder.Write("logs/theirs.xml", "");
    // A regular file in the shared folder owned by another user.
    ASSERT_EQ(::chown(planted.c_str(), nobody->uid, nobody->gid), 0);
    for (const auto& [name, owner] :
         {std::pair{"link.xml", nobody->uid}, std::pair{"mine.xml", ::geteuid()}}) {
        const std::string link = shared + "/" + name;
        std::filesystem::create_symlink(elsewhere, link);
        ASSERT_EQ(::lchown(link.c_str(), owner, owner), 0);
    }

    // Only the process's own link is followed; the other names raise EvlxLogException with the
    // path in the message.
    for (const auto& [name, refused] : {std::pair{"link.xml", true}, std::pair{"theirs.xml", true},
                                        std::pair{"mine.xml", false}}) {
        SCOPED_TRACE(name);
        const std::string path = shared + "/" + name;
        // MessageOf yields the caught message, or "no exception" when the call returned.
        EXPECT_EQ(
            testing::MessageOf<EvlxLogException>([&] { AppendLogLine("<xml/>", path); }),
            refused ? "Não foi possível gravar o log no arquivo " + path + "." : "no exception");
    }
    EXPECT_EQ(ReadFile(planted), "");
    // Exactly one line, written through mine.xml.
    EXPECT_EQ(ReadFile(elsewhere), "<xml/>\r\n");
}

TEST_F(ExceptionLogTest, LinesFromManyThreadsNeverInterleave) {
    // Eight threads of 200 lines each must leave 1600 whole lines.
    constexpr int kThreads = 8;
    constexpr int kLinesPerThread = 200;
    std::vector<std::thread> threads;
    for (int thread = 0; thread < kThreads; ++thread) {
        // The thread index is captured by value, so each thread formats its own number.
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
        // A line torn or merged with another writer's would fail the full-line pattern.
        ASSERT_TRUE(std::regex_match(line, parts, kLinePattern)) << line;
        const std::string message = parts[11];
        std::smatch messageParts;
        ASSERT_TRUE(std::regex_match(message, messageParts, messagePattern)) << line;
        // The set drops duplicates, so 1600 distinct messages means no line was lost or repeated.
        messages.insert(message);
        // The first line of each thread index records its thread id; every later line with that
        // index must carry the same id.
        auto [entry, inserted] = threadIdOf.emplace(messageParts[1], parts[8]);
        EXPECT_EQ(entry->second, parts[8]) << line;
    }
    EXPECT_EQ(messages.size(), lines.size());
    EXPECT_EQ(threadIdOf.size(), static_cast<std::size_t>(kThreads));
}

}  // namespace
}  // namespace trevolan
