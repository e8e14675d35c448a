#include "nfe/certificates/folder_certificate_store.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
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

    std::string MakePfx(const TestCertificate& certificate, const std::string& password,
                        const std::string& name) const {
        const std::string pfx = folder_.Path() + name;
        EXPECT_TRUE(RunProgram({"openssl", "pkcs12", "-export", "-in",
                                folder_.Write("cert.pem", certificate.certificatePem), "-inkey",
                                folder_.Write("key.pem", certificate.privateKeyPem), "-out", pfx,
                                "-passout", "pass:" + password}));
        return pfx;
    }

    std::string Config(const std::string& name, const std::string& pin) const {
        return folder_.Write("config.ini", "[NFE]\r\nNomeCertificado=" + name + "\r\nPINCODE=" +
                                               TvlxCriptografia::Encrypt(pin) + "\r\n");
    }
};

TEST_F(Pkcs12StoreTest, APfxCopiedIntoTheFolderSignsWithTheConfiguredPin) {
    const TestCertificate certificate = Certificate("EMPRESA A1 PFX LTDA:11222333000181");
    const std::string name = SubjectOf(certificate);
    fs::create_directories(Folder());
    fs::copy_file(MakePfx(certificate, "senha.A1", "export.pfx"), Folder() + "Empresa A1.PFX");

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

    std::string xml = UnsignedNote();
    holder.AssinarXml(xml);
    const std::string file = folder_.Write("nota.xml", xml);
    const std::string trusted = folder_.Write("confiavel.pem", certificate.certificatePem);
    EXPECT_TRUE(
        RunProgram({"xmlsec1", "--verify", "--enabled-reference-uris", "same-doc", "--id-attr:Id",
                    "http://www.portalfiscal.inf.br/nfe:infNFe", "--trusted-pem", trusted, file}))
        << "xmlsec1 --verify refused the note signed with the .pfx key";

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

}  // namespace
}  // namespace trevolan::testing
