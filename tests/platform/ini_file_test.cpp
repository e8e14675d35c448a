/*
 * Tests IniFile on a profile-style settings file. Section and key names match ignoring case and
 * surrounding blanks, the first section and key of a name win, and values lose their outer blanks
 * and one pair of matching quotes. Writes change only their line, keep the file's line breaks,
 * refuse text that would break the format and leave the file as it was when they fail. A Snapshot
 * answers reads from one reading of the file. The last tests check that FIFOs, devices, huge files
 * and other users' links in shared folders are refused without hanging.
 */
#include "platform/ini_file.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "fixtures/test_support.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

// Each line exercises one parsing rule checked below: a comment, a key before any section,
// trimmed, quoted and half-quoted values, a value holding '=', a repeated key, a line with no '=',
// a section name with blanks, an upper-case accented section and a second section matching [REDE]
// ignoring case. CRLF breaks let the write tests check that the break is kept.
const char kConfig[] =
    "; configuration of the network folder\r\n"
    "orphan=before any section\r\n"
    "[REDE]\r\n"
    "DIRETORIO = /mnt/notas \r\n"
    "Unidade=\"Z\"\r\n"
    "USUARIO='  fulano  '\r\n"
    "  ; SENHA=commented out\r\n"
    "SENHA=\r\n"
    "QUOTE=\"only at the start\r\n"
    "MIXED=\"a'\r\n"
    "EQUALS=a=b\r\n"
    "  Indented Key  =  v  \r\n"
    "DUP=first\r\n"
    "DUP=second\r\n"
    "novalue\r\n"
    "\r\n"
    "[ Numbers ]\r\n"
    "count=42\r\n"
    "hex=0x1F\r\n"
    "bad=12 apples\r\n"
    "on=1\r\n"
    "off=0\r\n"
    "word=true\r\n"
    "\r\n"
    "[S\xC3\x83O PAULO]\r\n"
    "cidade=S\xC3\xA3o Paulo\r\n"
    "[rede]\r\n"
    "DIRETORIO=second section is never read\r\n"
    "EXTRA=x\r\n";

// Each test gets its own temporary folder; Write replaces config.ini there and returns its path,
// and Contents reads it back byte for byte.
class IniFileTest : public ::testing::Test {
protected:
    std::string Write(const std::string& text) { return folder_.Write("config.ini", text); }
    std::string Contents() const { return testing::ReadFile(folder_.Path() + "config.ini"); }

    testing::TemporaryFolder folder_;
};

TEST_F(IniFileTest, ReadsWithTheProfileRules) {
    const IniFile ini(Write(kConfig));
    struct Case {
        const char* section;
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"REDE", "DIRETORIO", "/mnt/notas"},          // value trimmed
        {"rede", "diretorio", "/mnt/notas"},          // names ignore case
        {" Rede ", " Diretorio ", "/mnt/notas"},      // and surrounding blanks
        {"REDE", "UNIDADE", "Z"},                     // one pair of quotes stripped
        {"REDE", "USUARIO", "  fulano  "},            // inside the quotes blanks stay
        {"REDE", "SENHA", ""},                        // present and empty: not the default
        {"REDE", "QUOTE", "\"only at the start"},
        {"REDE", "MIXED", "\"a'"},
        {"REDE", "EQUALS", "a=b"},
        {"REDE", "indented key", "v"},
        {"REDE", "DUP", "first"},                     // the first key wins
        {"REDE", "EXTRA", "default"},                 // only the first [REDE] is read
        {"REDE", "novalue", "default"},
        {"REDE", "orphan", "default"},
        {"numbers", "count", "42"},
        {"s\xC3\xA3o paulo", "CIDADE", "S\xC3\xA3o Paulo"},
        {"MISSING", "key", "default"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ini.ReadString(c.section, c.key, "default"), c.expected)
            << "[" << c.section << "] " << c.key;
}

TEST_F(IniFileTest, ReadsNumbersAndFlags) {
    const IniFile ini(Write(kConfig));
    EXPECT_EQ(ini.ReadInteger("Numbers", "count", -1), 42);
    // 0x1F is read as hexadecimal, 31; "12 apples" is no whole number, so the default -1 comes
    // back.
    EXPECT_EQ(ini.ReadInteger("Numbers", "hex", -1), 31);
    EXPECT_EQ(ini.ReadInteger("Numbers", "bad", -1), -1);
    EXPECT_EQ(ini.ReadInteger("Numbers", "missing", 7), 7);
    EXPECT_TRUE(ini.ReadBool("Numbers", "on", false));
    EXPECT_FALSE(ini.ReadBool("Numbers", "off", true));
    // "true" is not a number, so ReadBool returns whichever default it is given, as this line and
    // the next show from both sides.
    EXPECT_TRUE(ini.ReadBool("Numbers", "word", true));    // not a number: the default
    EXPECT_FALSE(ini.ReadBool("Numbers", "word", false));
    EXPECT_TRUE(ini.ReadBool("Numbers", "missing", true));
}

TEST_F(IniFileTest, ListsSectionsKeysAndValues) {
    const IniFile ini(Write(kConfig));
    EXPECT_TRUE(ini.SectionExists("numbers"));
    EXPECT_FALSE(ini.SectionExists("absent"));
    EXPECT_TRUE(ini.ValueExists("REDE", "senha"));
    EXPECT_FALSE(ini.ValueExists("REDE", "novalue"));

    StringList keys;
    keys.Add("stale");
    // ReadSection clears the list first, so "stale" is gone, and the keys come in file order.
    ini.ReadSection("Numbers", keys);
    EXPECT_EQ(keys.Text(), "count\r\nhex\r\nbad\r\non\r\noff\r\nword\r\n");

    StringList values;
    ini.ReadSectionValues("rede", values);
    EXPECT_EQ(values.Values("UNIDADE"), "Z");
    EXPECT_EQ(values.Values("DUP"), "first");
    EXPECT_EQ(values.Names(0), "DIRETORIO");
    // The nine keys of the first [REDE] are DIRETORIO, Unidade, USUARIO, SENHA, QUOTE, MIXED,
    // EQUALS, Indented Key and DUP; the commented SENHA, the second DUP and novalue are not
    // counted.
    EXPECT_EQ(values.Count(), 9u);  // each key once

    StringList sections;
    // Names come as written but trimmed, once each: [rede] repeats [REDE] and is left out.
    ini.ReadSections(sections);
    EXPECT_EQ(sections.Text(), "REDE\r\nNumbers\r\nS\xC3\x83O PAULO\r\n");
}

TEST_F(IniFileTest, AMissingFileGivesDefaultsAndAnUnreadableOneRaises) {
    // A missing file and a path under a regular file both read as empty and take defaults, while a
    // folder at the name raises.
    const IniFile missing(folder_.Path() + "absent.ini");
    EXPECT_EQ(missing.ReadString("REDE", "DIRETORIO", "d"), "d");
    EXPECT_FALSE(missing.SectionExists("REDE"));
    const IniFile underAFile(folder_.Write("plain", "x") + "/config.ini");
    EXPECT_EQ(underAFile.ReadInteger("a", "b", 3), 3);

    const IniFile folderAsFile(folder_.Path());
    EXPECT_EQ(testing::MessageOf<Exception>([&] { folderAsFile.ReadInteger("a", "b", 3); }),
              "Não foi possível abrir o arquivo \"" + folder_.Path() +
                  "\". O caminho é uma pasta, não um arquivo comum.");

    // Another user's private file, as that user's programs meet it.
    if (::geteuid() != 0) GTEST_SKIP() << "only root may act as another user";
    const std::string path = Write(kConfig);
    // The folder must be searchable by others, or nobody would be stopped at the folder and not at
    // the file.
    ASSERT_EQ(::chmod(folder_.Path().c_str(), 0755), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0600), 0);
    const IniFile secret(path);
    EXPECT_EQ(testing::RunAsNobody([&] { return secret.ReadString("REDE", "DIRETORIO", "d"); }),
              "Não foi possível abrir o arquivo \"" + path + "\". Permission denied");
    ASSERT_EQ(::chmod(path.c_str(), 0644), 0);
    EXPECT_EQ(testing::RunAsNobody([&] { return secret.ReadString("REDE", "DIRETORIO", "d"); }),
              "/mnt/notas");
}

TEST_F(IniFileTest, ASnapshotAnswersFromOneReadingOfTheFile) {
    const std::string path = Write("[a]\r\nkey=first\r\n");
    IniFile ini(path);
    {
        // While the snapshot lives, reads answer from the text read when it was made, so the
        // outside rewrite on the next line is not seen.
        const IniFile::Snapshot snapshot(ini);
        Write("[a]\r\nkey=second\r\n");
        EXPECT_EQ(ini.ReadString("a", "key", ""), "first");
        // Its own writes are seen at once.
        ini.WriteString("a", "other", "written");
        EXPECT_EQ(ini.ReadString("a", "other", ""), "written");
        // After its own write the snapshot holds the file as that write left it, which already had
        // the outside change.
        EXPECT_EQ(ini.ReadString("a", "key", ""), "second");
    }
    // Once the snapshot is gone, each read sees the file as it is now.
    Write("[a]\r\nkey=third\r\n");
    EXPECT_EQ(ini.ReadString("a", "key", ""), "third");

    ASSERT_EQ(::unlink(path.c_str()), 0);
    ASSERT_EQ(::mkdir(path.c_str(), 0700), 0);
    // A snapshot reads the file when it is made, so a folder at the path raises right there.
    EXPECT_THROW(IniFile::Snapshot{ini}, Exception);
}

TEST_F(IniFileTest, WritesChangeOnlyTheirLine) {
    const std::string path = Write(kConfig);
    IniFile ini(path);
    ini.WriteString("rede", "diretorio", "/srv/share");
    std::string expected = kConfig;
    // 25 is the length of "DIRETORIO = /mnt/notas \r\n"; the line is rewritten with the names as
    // the caller spelled them and no blanks around '='.
    expected.replace(expected.find("DIRETORIO = /mnt/notas \r\n"), 25, "diretorio=/srv/share\r\n");
    EXPECT_EQ(Contents(), expected);

    // A new key goes after the section's last key, before the blank line that ends it.
    ini.WriteInteger("NUMBERS", "added", -5);
    // 11 is the length of "word=true\r\n", so the new line lands right after the last key of [
    // Numbers ].
    expected.insert(expected.find("word=true\r\n") + 11, "added=-5\r\n");
    EXPECT_EQ(Contents(), expected);

    // A new section goes at the end, after a blank line.
    ini.WriteBool("Nova Se\xC3\xA7\xC3\xA3o", "flag", true);
    // WriteBool stores true as 1.
    expected += "\r\n[Nova Se\xC3\xA7\xC3\xA3o]\r\nflag=1\r\n";
    EXPECT_EQ(Contents(), expected);

    // A fresh IniFile reads the file again, so these checks prove the changes reached the file
    // itself.
    const IniFile reread(path);
    EXPECT_EQ(reread.ReadString("REDE", "DIRETORIO", ""), "/srv/share");
    EXPECT_EQ(reread.ReadInteger("numbers", "ADDED", 0), -5);
    EXPECT_TRUE(reread.ReadBool("nova se\xC3\xA7\xC3\xA3o", "FLAG", false));
}

TEST_F(IniFileTest, WritesKeepTheFilesLineBreaksAndCreateMissingFiles) {
    Write("# kept\n[a]\nx=1\n");
    IniFile ini(folder_.Path() + "config.ini");
    // The file uses bare LF breaks, so the added line does too.
    ini.WriteString("a", "y", "2");
    EXPECT_EQ(Contents(), "# kept\n[a]\nx=1\ny=2\n");

    IniFile fresh(folder_.Path() + "new.ini");
    fresh.WriteString("S", "k", "v");
    // A file that did not exist is created with CRLF breaks.
    EXPECT_EQ(testing::ReadFile(folder_.Path() + "new.ini"), "[S]\r\nk=v\r\n");

    // A section with no keys takes the new key right after its header.
    Write("[empty]\r\n; note\r\n[next]\r\nz=1\r\n");
    ini.WriteString("EMPTY", "k", "v");
    // The key goes before the comment line of the empty section, not after it.
    EXPECT_EQ(Contents(), "[empty]\r\nk=v\r\n; note\r\n[next]\r\nz=1\r\n");
}

TEST_F(IniFileTest, ValuesReadBackExactlyAsWritten) {
    IniFile ini(folder_.Path() + "values.ini");
    const char* const values[] = {
        "plain", "", "  padded  ", "\"quoted\"", "'single'", "\"one side", "a=b;c",
        "S\xC3\xA3o Paulo", "\t", "'\"mixed'\"",
    };
    // Whatever a write does with blanks and quotes, the read must undo, so padded, quoted and
    // half-quoted values come back unchanged.
    for (const char* value : values) {
        ini.WriteString("V", "key", value);
        EXPECT_EQ(ini.ReadString("V", "key", "default"), value) << "[" << value << "]";
    }
}

TEST_F(IniFileTest, RefusesTextsThatWouldBreakTheFile) {
    const std::string path = Write(kConfig);
    IniFile ini(path);
    const std::string before = Contents();
    // Line breaks in a value, ']' in a section, '=' in a key, an empty name and a key starting
    // with ';' each raise before anything is written.
    EXPECT_THROW(ini.WriteString("REDE", "KEY", "line\r\n[injected]"), Exception);
    EXPECT_THROW(ini.WriteString("REDE", "KEY", "line\nx=1"), Exception);
    EXPECT_THROW(ini.WriteString("RE]DE", "KEY", "v"), Exception);
    EXPECT_THROW(ini.WriteString("REDE", "K=Y", "v"), Exception);
    EXPECT_THROW(ini.WriteString("REDE", "", "v"), Exception);
    EXPECT_THROW(ini.WriteString("REDE", ";KEY", "v"), Exception);
    EXPECT_THROW(ini.WriteString("", "KEY", "v"), Exception);
    // After all seven refusals the file is byte for byte as it was.
    EXPECT_EQ(Contents(), before);
}

TEST_F(IniFileTest, ErasesSectionsAndKeys) {
    const std::string path = Write(kConfig);
    IniFile ini(path);
    ini.DeleteKey("REDE", "dup");
    EXPECT_FALSE(ini.ValueExists("REDE", "DUP"));  // every copy goes
    // Deleting an absent key, or one in an absent section, raises nothing and changes nothing.
    ini.DeleteKey("REDE", "absent");
    ini.DeleteKey("absent", "absent");
    EXPECT_EQ(ini.ReadString("REDE", "UNIDADE", ""), "Z");

    // EraseSection removes every section matching the name ignoring case, header and keys, while
    // lines before the first section stay.
    ini.EraseSection("rede");
    EXPECT_FALSE(ini.SectionExists("REDE"));  // both [REDE] and [rede]
    EXPECT_EQ(ini.ReadInteger("Numbers", "count", 0), 42);
    const std::string contents = Contents();
    // rfind at position 0 checks the text starts with this prefix: the comment and orphan key,
    // then [ Numbers ] directly.
    EXPECT_EQ(contents.rfind("; configuration of the network folder\r\norphan=before any section\r\n"
                             "[ Numbers ]\r\n", 0),
              0u);
    EXPECT_NE(contents.find("cidade=S\xC3\xA3o Paulo\r\n"), std::string::npos);
    EXPECT_EQ(contents.find("EXTRA"), std::string::npos);
    // Erasing an absent section leaves the file byte for byte the same.
    ini.EraseSection("absent");
    EXPECT_EQ(Contents(), contents);
}

TEST_F(IniFileTest, FailedWriteLeavesTheFileAsItWas) {
    const std::string blocker = folder_.Write("plain", "x");
    IniFile impossible(blocker + "/config.ini");
    EXPECT_THROW(impossible.WriteString("a", "b", "c"), Exception);

    // A file that exists but cannot be read is never replaced by one holding only the new key.
    IniFile unreadable(folder_.Path());
    EXPECT_THROW(unreadable.WriteString("a", "b", "c"), Exception);
}

TEST_F(IniFileTest, OwnerOnlyFilesForSecrets) {
    const std::string path = Write(kConfig);
    IniFile ini(path);
    // With owner-only set, the next write leaves the file at 0600, whatever mode it had before.
    ini.SetOwnerOnly(true);
    ini.WriteString("REDE", "PINCODE", "scrambled");
    struct stat info {};
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
}

TEST_F(IniFileTest, ConcurrentWritersLoseNoKey) {
    const std::string path = folder_.Path() + "shared.ini";
    std::vector<std::thread> writers;
    for (int writer = 0; writer < 4; ++writer)
        writers.emplace_back([&path, writer] {
            IniFile ini(path);
            for (int key = 0; key < 10; ++key)
                ini.WriteInteger("S", "w" + std::to_string(writer) + "k" + std::to_string(key), key);
        });
    for (std::thread& writer : writers) writer.join();
    StringList keys;
    IniFile(path).ReadSection("S", keys);
    EXPECT_EQ(keys.Count(), 40u);
}

// Whatever lies at the name, a read and the read before a write answer at once: a FIFO is
// never waited on, a device never read without end, a file far larger than any settings file
// never loaded whole. Each is left as it was.
TEST_F(IniFileTest, WhatIsNoSettingsFileIsRefusedWithoutWaitingOrFillingTheMemory) {
    const std::string fifo = folder_.Path() + "fila.ini";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    const std::string device = folder_.Path() + "zero.ini";
    std::filesystem::create_symlink("/dev/zero", device);
    const std::string huge = folder_.Path() + "enorme.ini";
    std::ofstream(huge, std::ios::binary) << "[a]\r\n";
    // 3 shifted left by 30 is 3 GiB, 3221225472 bytes, far past the 1048576-byte limit the message
    // names.
    constexpr std::uintmax_t kHugeBytes = std::uintmax_t{3} << 30;
    std::filesystem::resize_file(huge, kHugeBytes);  // sparse: nothing is written

    const struct {
        std::string path;
        const char* writeStep;  // the write refuses the name itself, or only what it holds
        const char* reason;
    } cases[] = {
        {fifo, "criar", "O caminho é um FIFO, não um arquivo comum."},
        {device, "criar", "O caminho é um dispositivo, não um arquivo comum."},
        {huge, "abrir", "Ele tem mais de 1048576 bytes."},
    };
    for (const auto& refused : cases) {
        SCOPED_TRACE(refused.path);
        // Builds the expected message for a step, "abrir" for opening or "criar" for creating.
        const auto refusal = [&](const std::string& step) {
            return "Não foi possível " + step + " o arquivo \"" + refused.path + "\". " +
                   refused.reason;
        };
        // The calls run in a child given 60 seconds, so a read that waits on the FIFO or never
        // ends on the device fails this case and does not stall the run.
        const auto answers = testing::RunInChild({.seconds = 60}, [&] {
            IniFile ini(refused.path);
            // The answers of the read, the snapshot and the write are joined with '|'; for the
            // huge file the write passes the name and fails only on opening it.
            return testing::MessageOf<Exception>([&] { ini.ReadString("a", "b", ""); }) + "|" +
                   testing::MessageOf<Exception>([&] { IniFile::Snapshot snapshot(ini); }) + "|" +
                   testing::MessageOf<Exception>([&] { ini.WriteString("a", "b", "c"); });
        });
        EXPECT_EQ(answers,
                  refusal("abrir") + "|" + refusal("abrir") + "|" + refusal(refused.writeStep));
    }
    // After all the refusals each name is still what it was.
    EXPECT_EQ(std::filesystem::status(fifo).type(), std::filesystem::file_type::fifo);
    EXPECT_EQ(std::filesystem::read_symlink(device), "/dev/zero");
    EXPECT_EQ(std::filesystem::file_size(huge), kHugeBytes);
}

// The read before a write finds the file as the write does: another user's link in a sticky
// folder everyone may write to is not followed, so it can neither feed the update a device nor
// lend it another user's settings.
TEST_F(IniFileTest, AWriteReadsNothingThroughAnotherUsersLinkInASharedFolder) {
    const std::optional<testing::UserIds> nobody = testing::NobodyIds();
    if (::geteuid() != 0 || !nobody) GTEST_SKIP() << "only root may give a link to another user";
    const std::string shared = testing::MakeSharedFolder(folder_.Path() + "compartilhada");
    const std::string secret = Write("[a]\r\nSenha=segredo\r\n");
    // Two targets: a device that a read would never finish, and a root-owned settings file whose
    // keys the update would otherwise carry over.
    for (const std::string& target : {std::string("/dev/zero"), secret}) {
        SCOPED_TRACE(target);
        const std::string link = shared + "/nfe.ini";
        std::filesystem::remove(link);
        std::filesystem::create_symlink(target, link);
        // Handing the link to nobody makes it another user's link in the shared folder.
        ASSERT_EQ(::lchown(link.c_str(), nobody->uid, nobody->gid), 0);
        IniFile ini(link);
        EXPECT_EQ(testing::RunInChild({.seconds = 60},
                                      [&] {
                                          return testing::MessageOf<Exception>(
                                              [&] { ini.WriteString("a", "b", "c"); });
                                      }),
                  "Não foi possível criar o arquivo \"" + link + "\". O link simbólico \"" + link +
                      "\" pertence a outro usuário, numa pasta em que todos podem gravar, e não é "
                      "seguido.");
    }
    // The secret file keeps its content, so nothing was written through the link.
    EXPECT_EQ(Contents(), "[a]\r\nSenha=segredo\r\n");
}

TEST_F(IniFileTest, ReadsWindows1252Files) {
    // The lone byte \xE3 is no valid UTF-8, so the file is read as Windows-1252 and the value
    // comes back in UTF-8.
    Write("[Cidade]\r\nnome=S\xE3o Paulo\r\n");
    IniFile ini(folder_.Path() + "config.ini");
    EXPECT_EQ(ini.ReadString("CIDADE", "NOME", ""), "S\xC3\xA3o Paulo");
    ini.WriteString("Cidade", "uf", "SP");
    // The write saves the whole file in UTF-8, the old line converted too.
    EXPECT_EQ(Contents(), "[Cidade]\r\nnome=S\xC3\xA3o Paulo\r\nuf=SP\r\n");
}

}  // namespace
}  // namespace trevolan
