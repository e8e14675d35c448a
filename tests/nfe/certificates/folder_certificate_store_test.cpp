#include "nfe/certificates/folder_certificate_store.h"

#include <fcntl.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/text/pin_scrambler.h"
#include "nfe/certificate_helpers.h"
#include "nfe/signing/xml_extension.h"

namespace trevolan::testing {
namespace {

namespace fs = std::filesystem;

constexpr const char* kSignatureBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";

TestCertificate Certificate(const std::string& commonName) {
    TestCertificateOptions options;
    options.subject = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", commonName}};
    return MakeTestCertificate(options);
}

std::string UnsignedNote() {
    NFeFixtureOptions options;
    options.withProtocol = false;
    return MakeSignedNFe(options).xml;
}

class FolderCertificateStoreTest : public ::testing::Test {
protected:
    std::string Folder() const { return CertificateStoreFolder(kCurrentUserStore); }

    // Puts the certificate and its key into the folder as an operator would, by copying files.
    void CopyIn(const TestCertificate& certificate) const {
        fs::create_directories(Folder());
        const std::string container = ContainerOf(certificate);
        folder_.Write("copia.pem", certificate.certificatePem);
        folder_.Write("copia.key", certificate.privateKeyPem);
        fs::copy_file(folder_.Path() + "copia.key", Folder() + container + ".key");
        fs::copy_file(folder_.Path() + "copia.pem", Folder() + container + ".pem");
    }

    void SetTime(const TestCertificate& certificate, fs::file_time_type time) const {
        fs::last_write_time(Folder() + ContainerOf(certificate) + ".pem", time);
    }

    // The container the holder loads for the subject the certificates share.
    std::string Loaded(const std::string& name) {
        TvlxXMLExtension holder;
        holder.GetNomeCertificado().SetText(name);
        return holder.GetHashCertificado();
    }

    TemporaryCertificateStores stores_;
    TemporaryFolder folder_;
};

TEST_F(FolderCertificateStoreTest, TheLaterCertificateOfASubjectWinsHoweverItCameIn) {
    const TestCertificate first = Certificate("EMPRESA RENOVADA LTDA:11222333000181");
    const TestCertificate second = Certificate("EMPRESA RENOVADA LTDA:11222333000181");
    const TestCertificate third = Certificate("EMPRESA RENOVADA LTDA:11222333000181");
    const std::string name = SubjectOf(first);
    const auto now = fs::file_time_type::clock::now();

    AddToStore(kCurrentUserStore, first);
    SetTime(first, now - std::chrono::seconds(2));  // added two seconds ago
    EXPECT_EQ(Loaded(name), ContainerOf(first));
    CopyIn(second);
    SetTime(second, now - std::chrono::seconds(1));
    EXPECT_EQ(Loaded(name), ContainerOf(second));
    AddToStore(kCurrentUserStore, third);
    EXPECT_EQ(Loaded(name), ContainerOf(third));

    // A file stamped 1 January 2174, as the store's earlier builds did, counts as added when
    // the store sees it again, and is stamped so.
    SetTime(first, fs::file_time_type{});
    EXPECT_EQ(Loaded(name), ContainerOf(first));
    EXPECT_LE(fs::last_write_time(Folder() + ContainerOf(first) + ".pem"),
              fs::file_time_type::clock::now());
    AddToStore(kCurrentUserStore, second);
    EXPECT_EQ(Loaded(name), ContainerOf(second));

    // So does a file dated beyond the years the file clock holds (in 2500).
    const std::string thirdFile = Folder() + ContainerOf(third) + ".pem";
    const timespec in2500[2] = {{0, UTIME_OMIT}, {16725225600, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, thirdFile.c_str(), in2500, 0), 0);
    EXPECT_EQ(Loaded(name), ContainerOf(third));
    EXPECT_LE(fs::last_write_time(thirdFile), fs::file_time_type::clock::now());
}

// A file dated before the years the file clock holds (tmpfs keeps any date a program sets)
// counts as added first.
TEST_F(FolderCertificateStoreTest, AFileDatedBeforeTheFileClockCountsAsAddedFirst) {
    std::string made = "/dev/shm/trevolan-test-XXXXXX";
    if (::mkdtemp(made.data()) == nullptr) GTEST_SKIP() << "no /dev/shm";
    const std::string folder = made + "/";
    FolderCertificateStore store(kLocalMachineStore, folder);
    const TestCertificate earlier = Certificate("EMPRESA ANTIGA LTDA:11222333000181");
    const TestCertificate later = Certificate("EMPRESA ANTIGA LTDA:11222333000181");
    for (const TestCertificate* certificate : {&earlier, &later})
        store.Add(LoadX509(certificate->certificatePem).get(),
                  LoadKey(certificate->privateKeyPem).get(), "");
    const std::string laterFile = folder + ContainerOf(later) + ".pem";
    const timespec beforeTheClock[2] = {{0, UTIME_OMIT}, {-9223372036854775000, 0}};
    struct stat kept {};
    const bool dated = ::utimensat(AT_FDCWD, laterFile.c_str(), beforeTheClock, 0) == 0 &&
                       ::stat(laterFile.c_str(), &kept) == 0 &&
                       kept.st_mtim.tv_sec == beforeTheClock[1].tv_sec;
    std::vector<StoredCertificate> listed;
    if (dated) listed = store.Certificates();
    fs::remove_all(folder);
    if (!dated) GTEST_SKIP() << "/dev/shm does not keep the date";
    ASSERT_EQ(listed.size(), 2u);
    EXPECT_EQ(listed[0].containerName, ContainerOf(later));
}

// A certificate kept elsewhere and linked into the folder: listing changes no file outside the
// folder, however far ahead it is dated, and a certificate added later still wins.
TEST_F(FolderCertificateStoreTest, ListingChangesNoFileOutsideTheFolder) {
    const struct {
        std::string kind;
        std::function<void(const fs::path& target, const fs::path& link)> make;
        // A symbolic link counts from its own time, when it was put into the folder; a name of
        // a file with other names, dated ahead and not to be stamped, counts before the others.
        bool linkedWinsOverEarlier;
    } cases[] = {
        {"symbolic link",
         [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); },
         true},
        {"hard link",
         [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); },
         false},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        fs::remove_all(Folder());
        const TestCertificate earlier = Certificate("EMPRESA LIGADA LTDA:11222333000181");
        const TestCertificate linked = Certificate("EMPRESA LIGADA LTDA:11222333000181");
        const TestCertificate later = Certificate("EMPRESA LIGADA LTDA:11222333000181");
        const std::string name = SubjectOf(earlier);
        AddToStore(kCurrentUserStore, earlier);
        SetTime(earlier, fs::file_time_type::clock::now() - std::chrono::seconds(2));
        const std::string outside = folder_.Write(test.kind + ".pem", linked.certificatePem);
        const fs::file_time_type ahead{};  // 1 January 2174
        fs::last_write_time(outside, ahead);
        test.make(outside, Folder() + ContainerOf(linked) + ".pem");

        EXPECT_EQ(Loaded(name), ContainerOf(test.linkedWinsOverEarlier ? linked : earlier));
        AddToStore(kCurrentUserStore, later);
        EXPECT_EQ(Loaded(name), ContainerOf(later));
        EXPECT_EQ(fs::last_write_time(outside), ahead);
    }
}

// Links an operator left at the names a certificate is added under, leading to files of their
// own: the store writes its own entries in their place and the operator's files stay as they were.
TEST_F(FolderCertificateStoreTest, AddingACertificateWritesNoFileALinkLeadsTo) {
    const TestCertificate certificate = Certificate("EMPRESA ADICIONADA LTDA:11222333000181");
    fs::create_directories(Folder());
    const std::string container = ContainerOf(certificate);
    for (const std::string extension : {".pem", ".key"}) {
        const std::string own = folder_.Write("meu" + extension, "meu arquivo");
        fs::create_symlink(own, Folder() + container + extension);
    }
    AddToStore(kCurrentUserStore, certificate, true, "segredo");
    for (const std::string extension : {".pem", ".key"}) {
        EXPECT_EQ(ReadFile(folder_.Path() + "meu" + extension), "meu arquivo") << extension;
        EXPECT_EQ(fs::symlink_status(Folder() + container + extension).type(),
                  fs::file_type::regular)
            << extension;
    }
    EXPECT_EQ(fs::status(Folder() + container + ".key").permissions(),
              fs::perms::owner_read | fs::perms::owner_write);
    EXPECT_EQ(Loaded(SubjectOf(certificate)), container);
}

TEST_F(FolderCertificateStoreTest, KeyFilesThatAreNotSmallRegularFilesAreRefused) {
    const TestCertificate good = Certificate("EMPRESA BOA LTDA:11222333000181");
    const TestCertificate bad = Certificate("EMPRESA RUIM LTDA:11222333000181");
    AddToStore(kCurrentUserStore, good);
    AddToStore(kCurrentUserStore, bad);
    const std::string keyFile = Folder() + ContainerOf(bad) + ".key";

    const struct {
        std::string kind;
        std::function<void()> make;
        std::string reason;
    } cases[] = {
        {"FIFO", [&] { ASSERT_EQ(::mkfifo(keyFile.c_str(), 0600), 0); },
         "O caminho é um FIFO, não um arquivo comum."},
        {"link to /dev/zero", [&] { fs::create_symlink("/dev/zero", keyFile); },
         "O caminho é um dispositivo, não um arquivo comum."},
        {"huge file",
         [&] {
             folder_.Write("grande.key", "");
             fs::copy_file(folder_.Path() + "grande.key", keyFile);
             fs::resize_file(keyFile, 64ll << 20);
         },
         "Ele tem mais de 1048576 bytes."},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        fs::remove(keyFile);
        test.make();
        const std::string refusal =
            "Não foi possível abrir o arquivo \"" + keyFile + "\". " + test.reason;

        TvlxXMLExtension holder;
        holder.SetPinCode("1234");
        EXPECT_EQ(MessageOf<EvlxCertificateException>(
                      [&] { holder.GetNomeCertificado().SetText(SubjectOf(bad)); }),
                  "Erro ao atribuir PIN code [" + refusal + "]");
        holder.SetPinCode("");
        holder.GetNomeCertificado().SetText(SubjectOf(bad));
        std::string xml = UnsignedNote();
        EXPECT_EQ(MessageOf<EvlxSignatureException>([&] { holder.AssinarXml(xml); }),
                  "Erro ao assinar documento [ProviderName arquivo, RSAKey " + ContainerOf(bad) +
                      "]\r\nMensagem " + refusal);

        // The rest of the store stays usable.
        holder.GetNomeCertificado().SetText(SubjectOf(good));
        holder.AssinarXml(xml);
        EXPECT_NO_THROW(VerificaAssinaturaXml(xml, kSignatureBinding));
    }
}

// A PKCS#12 file as an operator receives it, made by the openssl command.
class Pkcs12StoreTest : public FolderCertificateStoreTest {
protected:
    void SetUp() override {
        if (!RunProgram({"openssl", "version"})) GTEST_SKIP() << "openssl command not installed";
        if (!RunProgram({"xmlsec1", "--version"})) GTEST_SKIP() << "xmlsec1 command not installed";
    }

    // MakePfx into the test's folder.
    std::string MakePfx(const TestCertificate& certificate, const std::string& password,
                        const std::string& name,
                        const std::vector<std::string>& options = {}) const {
        const std::string path =
            trevolan::testing::MakePfx(folder_, certificate, password, name, options);
        EXPECT_FALSE(path.empty()) << name;
        return path;
    }

    std::string Config(const std::string& name, const std::string& pin) const {
        return folder_.Write("config.ini", "[NFE]\r\nNomeCertificado=" + name + "\r\nPINCODE=" +
                                               TvlxCriptografia::Encrypt(pin) + "\r\n");
    }

    // MakePfx of the certificate, copied into the store under the name.
    void CopyPfxIn(const TestCertificate& certificate, const std::string& password,
                   const std::string& name, const std::vector<std::string>& options = {}) const {
        fs::create_directories(Folder());
        fs::copy_file(MakePfx(certificate, password, "export.pfx", options), Folder() + name);
    }

    // LoadConfig of a configuration naming the certificate, with the PIN.
    void Load(TvlxXMLExtension& holder, const std::string& name, const std::string& pin) const {
        IniFile config(Config(name, pin));
        holder.SetConfigINI(&config);
        holder.SetSectionINI("NFE");
        try {
            holder.LoadConfig("");
        } catch (...) {
            holder.SetConfigINI(nullptr);
            throw;
        }
        holder.SetConfigINI(nullptr);
    }

    // Signs a note with the holder's certificate and checks the signature with the xmlsec1
    // command against the expected certificate alone.
    void ExpectSignsAs(TvlxXMLExtension& holder, const TestCertificate& certificate) const {
        EXPECT_TRUE(SignsAs(holder, certificate, folder_))
            << "xmlsec1 --verify refused the note signed with " << holder.GetHashCertificado();
    }

    // Loads the certificate's configuration with the PIN; the holder takes the container and
    // signs as the certificate.
    void ExpectLoadsAndSigns(TvlxXMLExtension& holder, const TestCertificate& certificate,
                             const std::string& pin, const std::string& container) const {
        Load(holder, SubjectOf(certificate), pin);
        EXPECT_EQ(holder.GetHashCertificado(), container);
        ExpectSignsAs(holder, certificate);
    }

    std::string Listed() const {
        StringList list;
        TvlxXMLExtension().ListarCertificados(&list);
        return list.Text();
    }
};

// Files in today's format (AES-256, PBKDF2) and in the legacy one older tools export (RC2-40
// for the certificates, 3DES for the key), which OpenSSL 3 reads only through its legacy
// provider.
class Pkcs12FormatTest : public Pkcs12StoreTest,
                         public ::testing::WithParamInterface<std::vector<std::string>> {};

INSTANTIATE_TEST_SUITE_P(Formats, Pkcs12FormatTest,
                         ::testing::Values(std::vector<std::string>{},
                                           std::vector<std::string>{"-legacy"},
                                           std::vector<std::string>{"-legacy", "-macalg", "md4"}),
                         [](const auto& format) {
                             return format.param.empty()       ? "Today"
                                    : format.param.size() == 1 ? "Legacy"
                                                               : "LegacyMd4";
                         });

TEST_P(Pkcs12FormatTest, APfxCopiedIntoTheFolderSignsWithTheConfiguredPin) {
    const TestCertificate certificate = Certificate("EMPRESA A1 PFX LTDA:11222333000181");
    const std::string name = SubjectOf(certificate);
    fs::create_directories(Folder());
    fs::copy_file(MakePfx(certificate, "senha.A1", "export.pfx", GetParam()),
                  Folder() + "Empresa A1.PFX");

    // Without its password the file lists nothing, and looking for its certificate names it.
    StringList list;
    TvlxXMLExtension unconfigured;
    unconfigured.ListarCertificados(&list);
    EXPECT_EQ(list.Count(), 0u);
    const std::string locked =
        "\r\nArquivos PKCS#12 que não puderam ser abertos: Empresa A1.PFX [PIN não informado.]";
    EXPECT_EQ(
        MessageOf<EvlxCertStoreException>([&] { unconfigured.GetNomeCertificado().SetText(name); }),
        "O certificado: " + name + "\r\n não foi encontrado. Talvez o nome esteja incorreto." +
            locked);
    EXPECT_EQ(MessageOf<EvlxCertStoreException>([&] { unconfigured.BuscarCertificado(); }),
              "Certificado não encontrado \r\n" + name + "\r\n" + locked);

    // With a wrong one, the search for its certificate says so.
    IniFile wrong(Config(name, "errado"));
    TvlxXMLExtension refused;
    refused.SetConfigINI(&wrong);
    refused.SetSectionINI("NFE");
    EXPECT_EQ(MessageOf<EvlxCertStoreException>([&] { refused.LoadConfig(""); }),
              "O certificado: " + name +
                  "\r\n não foi encontrado. Talvez o nome esteja "
                  "incorreto.\r\nArquivos PKCS#12 que não puderam ser abertos: Empresa A1.PFX [Pin "
                  "Code informado não confere.]");

    IniFile right(Config(name, "senha.A1"));
    TvlxXMLExtension holder;
    holder.SetConfigINI(&right);
    holder.SetSectionINI("NFE");
    holder.LoadConfig("");
    EXPECT_EQ(holder.GetProviderName(), "arquivo");
    EXPECT_EQ(holder.GetHashCertificado(), "Empresa A1.PFX");
    EXPECT_EQ(holder.GetCertData(), certificate.certificateBase64);
    EXPECT_NO_THROW(holder.BuscarCertificado());

    ExpectSignsAs(holder, certificate);

    // Once open, the file is listed, and a wrong PIN is told as for a key file.
    list.Clear();
    unconfigured.ListarCertificados(&list);
    EXPECT_EQ(list.Text(), name + "\r\n");
    holder.SetPinCode("outro");
    EXPECT_EQ(MessageOf<EvlxCertificateException>([&] { holder.CarregarCertificado(); }),
              "Erro ao atribuir PIN code [Pin Code informado não confere.]");

    // Nothing decrypted was written beside it.
    for (const auto& entry : fs::directory_iterator(Folder()))
        EXPECT_EQ(entry.path().filename(), "Empresa A1.PFX");
}

// The PIN is the file's password whatever the subject's shape, read by its listed name; a file
// made without a password loads whatever the PIN.
TEST_P(Pkcs12FormatTest, EverySubjectShapeLoadsAndSignsWithTheFilesPassword) {
    const struct {
        std::string shape;
        std::vector<SubjectEntry> subject;
    } shapes[] = {
        {"comma in the common name",
         {{"C", "BR"},
          {"O", "ICP-Brasil"},
          {"OU", "AR TESTE"},
          {"CN", "SILVA, SOUZA E CIA LTDA:22333444000155"}}},
        {"common name first",
         {{"CN", "EMPRESA CN PRIMEIRO LTDA:22333444000155"}, {"O", "Empresa"}, {"C", "BR"}}},
        {"multi-valued name after the common name",
         {{"C", "BR"},
          {"CN", "EMPRESA RDN LTDA:22333444000155"},
          {"OU", "AR TESTE"},
          {"2.5.4.5", "22333444000155", true}}},
    };
    int made = 0;
    for (const auto& shape : shapes) {
        for (const std::string password : {"segredo123", ""}) {
            SCOPED_TRACE(shape.shape + ", password \"" + password + "\"");
            TestCertificateOptions options;
            options.subject = shape.subject;
            const TestCertificate certificate = MakeTestCertificate(options);
            const std::string file = "empresa " + std::to_string(++made) + ".pfx";
            fs::remove_all(Folder());
            CopyPfxIn(certificate, password, file, GetParam());
            TvlxXMLExtension holder;
            ExpectLoadsAndSigns(holder, certificate, "segredo123", file);
        }
    }
}

// Last year's file of a company and this year's renewal, copied in later: the renewal signs
// with its password, whatever password the old file has or lacks.
TEST_F(Pkcs12StoreTest, TheRenewalCopiedInLaterSigns) {
    for (const std::string oldPassword : {"", "outrasenha", "segredo123"}) {
        SCOPED_TRACE("old file's password \"" + oldPassword + "\"");
        const TestCertificate lastYear = Certificate("EMPRESA RENOVADA LTDA:11222333000181");
        const TestCertificate thisYear = Certificate("EMPRESA RENOVADA LTDA:11222333000181");
        const std::string oldFile = "2025 " + oldPassword + ".pfx";
        const std::string newFile = "2026 " + oldPassword + ".pfx";
        fs::remove_all(Folder());
        CopyPfxIn(lastYear, oldPassword, oldFile);
        // As "cp -p" leaves it: the time it was made, a year ago.
        fs::last_write_time(Folder() + oldFile,
                            fs::file_time_type::clock::now() - std::chrono::hours(24 * 365));
        CopyPfxIn(thisYear, "segredo123", newFile);
        TvlxXMLExtension holder;
        ExpectLoadsAndSigns(holder, thisYear, "segredo123", newFile);
    }
}

// An office that issues for several companies sets each one's configuration on one component.
// A PIN that does not open the chosen file is refused, though the process opened it before with
// its own.
TEST_F(Pkcs12StoreTest, OneComponentLoadsOneCompanyAfterAnother) {
    const TestCertificate companyA = Certificate("EMPRESA A LTDA:11222333000181");
    const TestCertificate companyB = Certificate("EMPRESA B LTDA:22333444000155");
    CopyPfxIn(companyA, "segredo123", "empresa a.pfx");
    CopyPfxIn(companyB, "outrasenha", "empresa b.pfx");

    TvlxXMLExtension holder;
    ExpectLoadsAndSigns(holder, companyA, "segredo123", "empresa a.pfx");
    ExpectLoadsAndSigns(holder, companyB, "outrasenha", "empresa b.pfx");
    ExpectLoadsAndSigns(holder, companyA, "segredo123", "empresa a.pfx");

    TvlxXMLExtension wrong;
    EXPECT_EQ(MessageOf<EvlxCertificateException>(
                  [&] { Load(wrong, SubjectOf(companyA), "outrasenha"); }),
              "Erro ao atribuir PIN code [Pin Code informado não confere.]");
}

// A file the process opened with its password, replaced under the same name by an export
// without a password (the way "mv" leaves it): the password remembered for the name no longer
// opens it, and it loads as any file without a password does, whatever PINCODE says.
TEST_F(Pkcs12StoreTest, AFileReplacedByOneWithoutAPasswordLoads) {
    const TestCertificate company = Certificate("EMPRESA SEM SENHA LTDA:11222333000181");
    CopyPfxIn(company, "segredo123", "empresa.pfx");
    TvlxXMLExtension before;
    ExpectLoadsAndSigns(before, company, "segredo123", "empresa.pfx");

    fs::rename(MakePfx(company, "", "sem senha.pfx"), Folder() + "empresa.pfx");
    for (const std::string pin : {"", "segredo123"}) {
        SCOPED_TRACE("PINCODE \"" + pin + "\"");
        TvlxXMLExtension holder;
        ExpectLoadsAndSigns(holder, company, pin, "empresa.pfx");
    }
    // Removed as it was listed: with the password that opens it now.
    TvlxXMLExtension remover;
    EXPECT_TRUE(remover.RemoverCertificado(SubjectOf(company)));
    EXPECT_FALSE(fs::exists(Folder() + "empresa.pfx"));
}

// A file with several keys, as a browser's "back up all" exports it: each key with its
// certificate is listed and signs; of two certificates of one subject, the one valid later wins.
TEST_F(Pkcs12StoreTest, EveryKeyOfAFileIsListedAndSigns) {
    const TestCertificate first = Certificate("EMPRESA UM LTDA:11222333000181");
    const TestCertificate second = Certificate("EMPRESA DOIS LTDA:22333444000155");
    TestCertificateOptions lastYearOptions;
    lastYearOptions.subject = {{"C", "BR"}, {"CN", "EMPRESA RENOVADA LTDA:11222333000181"}};
    lastYearOptions.notBeforeDays = -340;
    lastYearOptions.notAfterDays = 25;
    const TestCertificate lastYear = MakeTestCertificate(lastYearOptions);
    TestCertificateOptions thisYearOptions = lastYearOptions;
    thisYearOptions.notBeforeDays = -5;
    thisYearOptions.notAfterDays = 360;
    const TestCertificate thisYear = MakeTestCertificate(thisYearOptions);
    const struct {
        std::string kind;
        std::vector<const TestCertificate*> pairs;
        const TestCertificate* signer;
        std::string listed;
    } cases[] = {
        {"two companies",
         {&first, &second},
         &second,
         SubjectOf(first) + "\r\n" + SubjectOf(second) + "\r\n"},
        // The renewal first in the file: the order of validity decides, not the file's.
        {"a pair and its renewal",
         {&thisYear, &lastYear},
         &thisYear,
         SubjectOf(thisYear) + "\r\n" + SubjectOf(thisYear) + "\r\n"},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        fs::copy_file(folder_.Write("todos.pfx", MultiPairPkcs12(test.pairs, "segredo123")),
                      Folder() + test.kind + ".pfx");
        TvlxXMLExtension holder;
        ExpectLoadsAndSigns(holder, *test.signer, "segredo123",
                            test.kind + ".pfx/" + ContainerOf(*test.signer));
        EXPECT_EQ(Listed(), test.listed);
    }
}

// A file's name is its container whatever it holds: a backslash, blanks, bytes that are not
// UTF-8, nothing before the extension. One that stays locked is named in the note.
TEST_F(Pkcs12StoreTest, EveryFileNameWorksFromListingToSigning) {
    for (const std::string file : {"a\\b.pfx", "com  espaço\t.P12", "ma\xe7\xe3.pfx", ".pfx"}) {
        SCOPED_TRACE(file);
        const TestCertificate certificate =
            Certificate("EMPRESA " + std::to_string(file.size()) + " LTDA:11222333000181");
        fs::remove_all(Folder());
        CopyPfxIn(certificate, "segredo123", file);
        TvlxXMLExtension holder;
        ExpectLoadsAndSigns(holder, certificate, "segredo123", file);
        EXPECT_EQ(Listed(), SubjectOf(certificate) + "\r\n");

        CopyPfxIn(certificate, "outrasenha", "c\\" + file);
        TvlxXMLExtension other;
        EXPECT_THAT(MessageOf<EvlxCertStoreException>([&] { Load(other, "CN=nenhuma", "x"); }),
                    ::testing::HasSubstr("c\\" + file + " [Pin Code informado não confere.]"));
    }
}

// "openssl pkcs12 -in cert.pfx -out cert.pfx.pem" names a PEM certificate after a PKCS#12 file:
// alone it is a PEM container of that name; beside the file, the file takes the name.
TEST_F(Pkcs12StoreTest, APemCertificateNamedAfterAPfxFileIsAPemContainerUnlessTheFileIsThere) {
    const TestCertificate pem = Certificate("EMPRESA PEM LTDA:11222333000181");
    const TestCertificate pfx = Certificate("EMPRESA PFX LTDA:11222333000181");
    fs::create_directories(Folder());
    folder_.Write("pem.key", pem.privateKeyPem);
    fs::copy_file(folder_.Write("pem.pem", pem.certificatePem), Folder() + "cert.pfx.pem");
    fs::copy_file(folder_.Path() + "pem.key", Folder() + "cert.pfx.key");
    FolderCertificateStore store(kCurrentUserStore, Folder());

    std::vector<StoredCertificate> listed = store.Certificates();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].containerName, "cert.pfx");
    EXPECT_EQ(listed[0].subjectName, SubjectOf(pem));
    const CertificateKeyPair pair =
        store.KeyPair(FolderCertificateStore::kProviderName, "cert.pfx");
    EXPECT_TRUE(pair.certificate && pair.privateKey);
    EXPECT_EQ(store.Unlock(listed[0], ""), kUnlockOk);

    fs::copy_file(MakePfx(pfx, "", "export.pfx"), Folder() + "cert.pfx");
    listed = store.Certificates();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].subjectName, SubjectOf(pfx));
    EXPECT_TRUE(store.Remove(listed[0]));
    EXPECT_FALSE(fs::exists(Folder() + "cert.pfx"));
    listed = store.Certificates();
    ASSERT_EQ(listed.size(), 1u);
    EXPECT_EQ(listed[0].subjectName, SubjectOf(pem));
    EXPECT_TRUE(store.Remove(listed[0]));
    EXPECT_TRUE(fs::is_empty(Folder())) << "the PEM certificate and its key went with it";
}

// A file exported without the key ("openssl pkcs12 -export -nokeys"), once open, lists its
// end-entity certificate as one without a key; the certification authority before it in the
// file is not listed.
TEST_F(Pkcs12StoreTest, AKeylessPfxListsItsEndEntityCertificateWithoutAKey) {
    TestCertificateOptions authorityOptions;
    authorityOptions.subject = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "AC TESTE"}};
    authorityOptions.certificateAuthority = true;
    const TestCertificate authority = MakeTestCertificate(authorityOptions);
    TestCertificateOptions options;
    options.subject = {
        {"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "EMPRESA SEM CHAVE:11222333000181"}};
    options.issuer = &authority;
    TestCertificate chain = MakeTestCertificate(options);
    const std::string name = SubjectOf(chain);
    chain.certificatePem = authority.certificatePem + chain.certificatePem;

    for (const std::string password : {"segredo", ""}) {
        SCOPED_TRACE("password \"" + password + "\"");
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        fs::copy_file(MakePfx(chain, password, "sem-chave.pfx", {"-nokeys"}),
                      Folder() + "sem chave " + password + ".pfx");
        StringList list;
        TvlxXMLExtension holder;
        IniFile config(Config(name, password));
        if (!password.empty()) {
            holder.ListarCertificados(&list);
            EXPECT_EQ(list.Text(), "") << "listed before its password was given";
            // Its PINCODE, its password, opens it and loads the certificate: no key is asked
            // for a PIN, as a smart card's would be.
            holder.SetConfigINI(&config);
            holder.SetSectionINI("NFE");
            holder.LoadConfig("");
            EXPECT_EQ(holder.GetHashCertificado(), "sem chave " + password + ".pfx");
        }
        holder.ListarCertificados(&list);
        EXPECT_EQ(list.Text(), "[ERROR] " + name + "\r\n");
    }
}

// Whether "openssl pkcs12 -info" opens the file with the password; its certificates' text.
std::optional<std::string> Pkcs12Info(const std::string& path, const std::string& password) {
    return RunProgram(
        {"openssl", "pkcs12", "-info", "-nokeys", "-in", path, "-passin", "pass:" + password});
}

// Removing one company's certificate from a file that holds others writes the file again
// without it, under its password, keeping the rest, its authorities, its time and its mode; the
// last end-entity certificate takes the file with it.
TEST_F(Pkcs12StoreTest, RemovingACompanyKeepsTheOthersOfItsFile) {
    TestCertificateOptions authorityOptions;
    authorityOptions.subject = {{"C", "BR"}, {"O", "ICP-Brasil"}, {"CN", "AC TESTE"}};
    authorityOptions.certificateAuthority = true;
    const TestCertificate authority = MakeTestCertificate(authorityOptions);
    const TestCertificate mercado = Certificate("MERCADO NORTE LTDA:11222333000181");
    const TestCertificate outra = Certificate("OUTRA EMPRESA LTDA:22333444000155");
    const std::string others =
        folder_.Write("outros.pem", outra.certificatePem + authority.certificatePem);
    const struct {
        std::string kind;
        std::function<std::string()> make;
        const TestCertificate* removed;
        const TestCertificate* kept;
        bool withAuthority;
        std::string password;
    } cases[] = {
        {"two companies' pairs",
         [&] {
             return folder_.Write("dois.pfx", MultiPairPkcs12({&mercado, &outra}, "segredo123"));
         },
         &mercado, &outra, false, "segredo123"},
        // A key-less "[ERROR]" entry beside a working pair, with an authority.
        {"a certificate without its key",
         [&] {
             return MakePfx(mercado, "segredo123", "chave.pfx", {"-certfile", others});
         },
         &outra, &mercado, true, "segredo123"},
        // Made without a password, and written again so: it still opens whatever the PIN.
        {"a file without a password",
         [&] {
             return MakePfx(mercado, "", "aberto.pfx", {"-certfile", others});
         },
         &outra, &mercado, true, ""},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        const std::string file = Folder() + test.kind + ".pfx";
        fs::copy_file(test.make(), file);
        fs::permissions(file, fs::perms::owner_read | fs::perms::owner_write);
        const auto madeAt = fs::file_time_type::clock::now() - std::chrono::hours(24 * 30);
        fs::last_write_time(file, madeAt);
        TvlxXMLExtension holder;
        Load(holder, SubjectOf(*test.kept), "segredo123");

        EXPECT_TRUE(holder.RemoverCertificado(SubjectOf(*test.removed)));
        EXPECT_EQ(Listed(), SubjectOf(*test.kept) + "\r\n");
        EXPECT_EQ(fs::last_write_time(file), madeAt);
        EXPECT_EQ(fs::status(file).permissions() & fs::perms::all,
                  fs::perms::owner_read | fs::perms::owner_write);
        const std::optional<std::string> info = Pkcs12Info(file, test.password);
        ASSERT_TRUE(info) << "openssl pkcs12 -info did not open the written file";
        if (test.withAuthority) {
            EXPECT_THAT(*info, ::testing::HasSubstr("CN = AC TESTE")) << "the authority went";
        }
        EXPECT_THAT(*info,
                    ::testing::Not(::testing::HasSubstr(SubjectOf(*test.removed).substr(3, 10))));

        // Another component loads the company kept and signs.
        TvlxXMLExtension other;
        ExpectLoadsAndSigns(other, *test.kept, "segredo123", test.kind + ".pfx");

        EXPECT_TRUE(holder.RemoverCertificado(SubjectOf(*test.kept)));
        EXPECT_FALSE(fs::exists(file));
        EXPECT_FALSE(holder.RemoverCertificado(SubjectOf(*test.kept)));
    }
}

// The attributes "openssl pkcs12 -info -nodes" shows for each bag of the file ("friendlyName:
// …", "localKeyID: …", one per line, sorted), under the subject line of a certificate's bag or
// under "key" for a key's bag.
std::multimap<std::string, std::string> BagAttributes(const std::string& path,
                                                      const std::string& password) {
    const std::optional<std::string> info = RunProgram(
        {"openssl", "pkcs12", "-info", "-nodes", "-in", path, "-passin", "pass:" + password});
    EXPECT_TRUE(info) << "openssl pkcs12 -info did not open " << path;
    std::multimap<std::string, std::string> attributes;
    std::vector<std::string> pending;
    const auto take = [&](const std::string& bag) {
        std::sort(pending.begin(), pending.end());
        std::string lines;
        for (const std::string& line : pending) lines += line + "\n";
        attributes.emplace(bag, lines);
    };
    for (const std::string& line : NonEmptyLines(info.value_or(""))) {
        if (line.starts_with("Bag Attributes")) {
            pending.clear();
        } else if (line.starts_with("    ")) {
            pending.push_back(line.substr(4));
        } else if (line.starts_with("subject=")) {
            take(line);
        } else if (line.starts_with("Key Attributes")) {
            take("key");
        }
    }
    return attributes;
}

// The attributes of the bags of a company's certificate and of the file's keys.
std::string AttributesOf(const std::multimap<std::string, std::string>& attributes,
                         const TestCertificate& company) {
    const std::string commonName = SubjectOf(company).substr(3, 14);
    std::string found;
    for (const auto& [bag, lines] : attributes)
        if (bag.find(commonName) != std::string::npos) found += lines;
    return found;
}

// A file kept with its own mode and owner, and friendly names: another company's removal leaves
// the pair kept with its friendly name and key id, on its certificate and its key, and the file
// with its mode and owner (the owner where the removing process may give the file to it).
TEST_F(Pkcs12StoreTest, ARemovalKeepsTheFilesModeOwnerAndNames) {
    const TestCertificate mercado = Certificate("MERCADO NORTE LTDA:11222333000181");
    const TestCertificate outra = Certificate("OUTRA EMPRESA LTDA:22333444000155");
    const std::optional<UserIds> nobody = NobodyIds();
    const bool mayGiveAway = ::geteuid() == 0 && nobody.has_value();
    const struct {
        std::string kind;
        std::function<std::string()> make;
        const TestCertificate* removed;
        const TestCertificate* kept;
        fs::perms mode;
    } cases[] = {
        {"openssl -name",
         [&] {
             return MakePfx(mercado, "segredo123", "nomeado.pfx",
                            {"-name", "Mercado Norte", "-certfile",
                             folder_.Write("outra.pem", outra.certificatePem)});
         },
         &outra, &mercado, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read},
        {"two named pairs",
         [&] {
             return folder_.Write("dois.pfx", MultiPairPkcs12({&mercado, &outra}, "segredo123"));
         },
         &mercado, &outra, fs::perms::owner_read},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        const std::string file = Folder() + "empresas.pfx";
        fs::copy_file(test.make(), file);
        const auto before = BagAttributes(file, "segredo123");
        const std::string keptNames = AttributesOf(before, *test.kept);
        EXPECT_THAT(keptNames, ::testing::HasSubstr("friendlyName: "));
        fs::permissions(file, test.mode);
        if (mayGiveAway) {
            ASSERT_EQ(::chown(file.c_str(), nobody->uid, nobody->gid), 0);
        }

        TvlxXMLExtension holder;
        Load(holder, SubjectOf(*test.kept), "segredo123");
        EXPECT_TRUE(holder.RemoverCertificado(SubjectOf(*test.removed)));

        EXPECT_EQ(fs::status(file).permissions(), test.mode);
        const auto after = BagAttributes(file, "segredo123");
        EXPECT_EQ(AttributesOf(after, *test.kept), keptNames);
        // The one key left keeps what tied it to the certificate kept.
        ASSERT_EQ(after.count("key"), 1u);
        EXPECT_EQ(after.find("key")->second, keptNames);
        if (mayGiveAway) {
            struct stat info {};
            ASSERT_EQ(::stat(file.c_str(), &info), 0);
            EXPECT_EQ(info.st_uid, nobody->uid);
            EXPECT_EQ(info.st_gid, nobody->gid);
        }
        TvlxXMLExtension other;
        ExpectLoadsAndSigns(other, *test.kept, "segredo123", "empresas.pfx");
    }
}

// A file kept in the user's own folder and linked into the store, as users link files ("ln -s"
// with an absolute or a relative target, or "ln"): a removal changes only the store's entry. The
// file written without the removed company takes the link's place, with the mode of the user's
// file, which stays byte for byte as it was; a file left without a company takes only the link
// with it.
TEST_F(Pkcs12StoreTest, ARemovalChangesOnlyTheStoresEntryOfALinkedFile) {
    const TestCertificate mercado = Certificate("MERCADO NORTE LTDA:11222333000181");
    const TestCertificate outra = Certificate("OUTRA EMPRESA LTDA:22333444000155");
    const TestCertificate terceira = Certificate("TERCEIRA EMPRESA LTDA:33444555000100");
    const std::string own = folder_.Path() + "meus certificados/";
    fs::create_directories(Folder());
    const struct {
        std::string kind;
        std::vector<std::string> command;  // "ln" and its options; the target and link follow
        std::string target;                // the folder of the user's files, as the link holds it
    } cases[] = {
        {"ln -s absolute", {"ln", "-s"}, own},
        {"ln -s relative",
         {"ln", "-s"},
         fs::path(own).parent_path().lexically_relative(fs::path(Folder()).parent_path()).string() +
             "/"},
        {"ln", {"ln"}, own},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.kind);
        fs::remove_all(Folder());
        fs::remove_all(own);
        fs::create_directories(Folder());
        const std::string two = folder_.Write("meus certificados/dois.pfx",
                                              MultiPairPkcs12({&mercado, &outra}, "segredo123"));
        const std::string one = MakePfx(terceira, "segredo123", "meus certificados/um.pfx");
        fs::permissions(two,
                        fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        const std::string twoBytes = ReadFile(two);
        const std::string oneBytes = ReadFile(one);
        for (const std::string name : {"dois.pfx", "um.pfx"}) {
            std::vector<std::string> command = test.command;
            command.push_back(test.target + name);
            command.push_back(Folder() + name);
            ASSERT_TRUE(RunProgram(command)) << "could not link " << name;
            ASSERT_TRUE(fs::exists(Folder() + name)) << name;
        }

        TvlxXMLExtension holder;
        Load(holder, SubjectOf(outra), "segredo123");
        EXPECT_TRUE(holder.RemoverCertificado(SubjectOf(mercado)));
        EXPECT_EQ(Listed(), SubjectOf(outra) + "\r\n" + SubjectOf(terceira) + "\r\n");
        EXPECT_EQ(ReadFile(two), twoBytes);
        EXPECT_EQ(fs::symlink_status(Folder() + "dois.pfx").type(), fs::file_type::regular);
        EXPECT_EQ(fs::status(Folder() + "dois.pfx").permissions(),
                  fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
        TvlxXMLExtension other;
        ExpectLoadsAndSigns(other, outra, "segredo123", "dois.pfx");

        EXPECT_TRUE(holder.RemoverCertificado(SubjectOf(terceira)));
        EXPECT_FALSE(fs::exists(fs::symlink_status(Folder() + "um.pfx")));
        EXPECT_EQ(ReadFile(one), oneBytes);
        EXPECT_EQ(ReadFile(two), twoBytes);
    }
}

// A component loads its company from a file of two companies and keeps the key's container,
// named with the thumbprint; another component removes the other company. The first still signs
// with AssinarXml alone, though the file now holds one key, which a new load names by the file.
TEST_F(Pkcs12StoreTest, AComponentLoadedBeforeAnotherCompanysRemovalStillSigns) {
    const TestCertificate removed = Certificate("EMPRESA D LTDA:11222333000181");
    const TestCertificate signer = Certificate("EMPRESA E LTDA:22333444000155");
    fs::create_directories(Folder());
    fs::copy_file(folder_.Write("dois.pfx", MultiPairPkcs12({&removed, &signer}, "segredo123")),
                  Folder() + "shared.pfx");
    TvlxXMLExtension holder;
    ExpectLoadsAndSigns(holder, signer, "segredo123", "shared.pfx/" + ContainerOf(signer));

    EXPECT_TRUE(TvlxXMLExtension().RemoverCertificado(SubjectOf(removed)));
    ExpectSignsAs(holder, signer);
    TvlxXMLExtension later;
    ExpectLoadsAndSigns(later, signer, "segredo123", "shared.pfx");
}

// Runs each action in a process of its own, all released at the same moment; whether each one
// answered true.
std::vector<bool> RunAtOnce(const std::vector<std::function<bool()>>& actions) {
    int start[2];
    if (::pipe(start) != 0) return {};
    std::vector<pid_t> children;
    for (const auto& action : actions) {
        const pid_t child = ::fork();
        if (child == 0) {
            ::close(start[1]);
            char byte;
            [[maybe_unused]] const ssize_t released = ::read(start[0], &byte, 1);
            bool answer = false;
            try {
                answer = action();
            } catch (...) {
            }
            // Past the fixture, whose folders the test still needs.
            std::_Exit(answer ? 0 : 1);
        }
        children.push_back(child);
    }
    ::close(start[0]);
    ::close(start[1]);  // releases every child at once
    std::vector<bool> answers;
    for (const pid_t child : children) {
        int status = 0;
        answers.push_back(child > 0 && ::waitpid(child, &status, 0) == child && WIFEXITED(status) &&
                          WEXITSTATUS(status) == 0);
    }
    return answers;
}

// Two processes remove two companies of one file at the same moment: both removals take effect,
// in every run, and a company in a file of its own stays. No lock file appears in the folder.
TEST_F(Pkcs12StoreTest, RemovalsFromOneFileByTwoProcessesAtOnceBothTakeEffect) {
    const TestCertificate d = Certificate("MERCADO NORTE LTDA:11222333000181");
    const TestCertificate e = Certificate("OUTRA EMPRESA LTDA:22333444000155");
    const TestCertificate f = Certificate("TERCEIRA EMPRESA LTDA:33444555000100");
    const std::string shared = folder_.Write("dois.pfx", MultiPairPkcs12({&d, &e}, "segredo123"));
    const std::string own = MakePfx(f, "segredo123", "propria.pfx");
    const auto copyIn = [&] {
        fs::remove_all(Folder());
        fs::create_directories(Folder());
        fs::copy_file(shared, Folder() + "dois.pfx");
        fs::copy_file(own, Folder() + "propria.pfx");
    };
    // The files are opened with their password once, as a load of the office's program does.
    copyIn();
    TvlxXMLExtension office;
    Load(office, SubjectOf(f), "segredo123");
    const auto remove = [](const TestCertificate& company) {
        return [&company] { return TvlxXMLExtension().RemoverCertificado(SubjectOf(company)); };
    };
    for (int run = 0; run < 20; ++run) {
        SCOPED_TRACE("run " + std::to_string(run));
        copyIn();
        EXPECT_EQ(RunAtOnce({remove(d), remove(e)}), (std::vector<bool>{true, true}));
        EXPECT_EQ(Listed(), SubjectOf(f) + "\r\n");
        std::vector<std::string> entries;
        for (const auto& entry : fs::directory_iterator(Folder()))
            entries.push_back(entry.path().filename().string());
        EXPECT_EQ(entries, std::vector<std::string>{"propria.pfx"});
    }
}

// A company's certificate issued again on the same key ("openssl pkcs12 -export -inkey a.key
// -in a.pem -certfile a2.pem"): both are listed with the key, and the later one signs.
TEST_F(Pkcs12StoreTest, AKeySignsForEveryCertificateIssuedOnIt) {
    const TestCertificate first = Certificate("EMPRESA REEMITIDA LTDA:11222333000181");
    const std::string reissuedFile = folder_.Path() + "a2.pem";
    ASSERT_TRUE(RunProgram({"openssl", "req", "-new", "-x509", "-key",
                            folder_.Write("a.key", first.privateKeyPem), "-subj",
                            "/C=BR/O=ICP-Brasil/CN=EMPRESA REEMITIDA LTDA:11222333000181", "-days",
                            "730", "-out", reissuedFile}));
    TestCertificate reissued = first;
    reissued.certificatePem = ReadFile(reissuedFile);
    reissued.certificateBase64 = CertificateBase64(LoadX509(reissued.certificatePem).get());
    ASSERT_EQ(SubjectOf(reissued), SubjectOf(first));

    CopyPfxIn(first, "segredo123", "a.pfx", {"-certfile", reissuedFile});
    TvlxXMLExtension holder;
    ExpectLoadsAndSigns(holder, reissued, "segredo123", "a.pfx/" + ContainerOf(reissued));
    EXPECT_EQ(Listed(), SubjectOf(first) + "\r\n" + SubjectOf(first) + "\r\n");
}

// A company's file and the public copy of its certificate put in later ("empresa.pem"): one
// entry, signing with the key of the file, and counting as added when the file was, so the
// copy does not make the old certificate win over its renewal. Removing it takes every copy.
TEST_F(Pkcs12StoreTest, ACertificateInSeveralFilesIsOneEntryThatSignsWithItsKey) {
    const TestCertificate lastYear = Certificate("EMPRESA COPIADA LTDA:11222333000181");
    const TestCertificate thisYear = Certificate("EMPRESA COPIADA LTDA:11222333000181");
    const std::string name = SubjectOf(lastYear);
    const auto now = fs::file_time_type::clock::now();
    for (const bool renewed : {false, true}) {
        SCOPED_TRACE(renewed ? "with its renewal" : "alone");
        fs::remove_all(Folder());
        CopyPfxIn(lastYear, "segredo123", "a.pfx");
        fs::last_write_time(Folder() + "a.pfx", now - std::chrono::hours(24 * 365));
        if (renewed) {
            CopyPfxIn(thisYear, "segredo123", "b.pfx");
            fs::last_write_time(Folder() + "b.pfx", now - std::chrono::hours(24 * 30));
        }
        fs::copy_file(folder_.Write("publico.pem", lastYear.certificatePem),
                      Folder() + "empresa.pem");
        TvlxXMLExtension holder;
        if (renewed)
            ExpectLoadsAndSigns(holder, thisYear, "segredo123", "b.pfx");
        else
            ExpectLoadsAndSigns(holder, lastYear, "segredo123", "a.pfx");
        EXPECT_EQ(Listed(), renewed ? name + "\r\n" + name + "\r\n" : name + "\r\n");

        EXPECT_TRUE(holder.RemoverCertificado(name));
        EXPECT_TRUE(fs::is_empty(Folder())) << "a copy was left";
    }
}

// Without OpenSSL's legacy module (OPENSSL_MODULES naming a folder without it, in a fresh
// process, since the module is loaded once per process) a file in today's format still opens,
// and a legacy file is named with the algorithm that is missing, not as a wrong PIN; a wrong
// password is still told as one.
TEST_F(Pkcs12StoreTest, WithoutTheLegacyModuleALegacyFileNamesItsAlgorithm) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const TestCertificate legacy = Certificate("EMPRESA LEGADA LTDA:11222333000181");
    const TestCertificate today = Certificate("EMPRESA ATUAL LTDA:11222333000181");
    fs::create_directories(Folder());
    fs::copy_file(MakePfx(legacy, "segredo123", "legada.pfx", {"-legacy"}),
                  Folder() + "legada.pfx");
    fs::copy_file(MakePfx(today, "segredo123", "atual.pfx"), Folder() + "atual.pfx");
    const std::string noModules = folder_.Path() + "sem-modulos";
    fs::create_directories(noModules);
    const std::string notFound = "O certificado: " + SubjectOf(legacy) +
                                 "\r\n não foi encontrado. Talvez o nome esteja incorreto.\r\n"
                                 "Arquivos PKCS#12 que não puderam ser abertos: ";
    const auto loadWith = [&](const std::string& password) {
        IniFile config(Config(SubjectOf(legacy), password));
        TvlxXMLExtension holder;
        holder.SetConfigINI(&config);
        holder.SetSectionINI("NFE");
        return MessageOf<EvlxCertStoreException>([&] { holder.LoadConfig(""); });
    };
    EXPECT_EXIT(
        {
            ::setenv("OPENSSL_MODULES", noModules.c_str(), 1);
            const std::string wrong = loadWith("errada");
            const std::string right = loadWith("segredo123");
            StringList list;
            TvlxXMLExtension().ListarCertificados(&list);
            const bool told =
                wrong.find("legada.pfx [Pin Code informado não confere.]") != std::string::npos &&
                right == notFound +
                             "legada.pfx [o arquivo foi cifrado com o algoritmo "
                             "pbeWithSHA1And40BitRC2-CBC, que não é suportado.]" &&
                list.Text() == SubjectOf(today) + "\r\n";
            std::fprintf(stderr, "wrong PIN: %s\nright PIN: %s\nlisted: %s\n", wrong.c_str(),
                         right.c_str(), list.Text().c_str());
            // The child leaves by _Exit, past the fixture that would remove its folders.
            fs::remove_all(folder_.Path());
            fs::remove_all(stores_.Path());
            std::_Exit(told ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace trevolan::testing
