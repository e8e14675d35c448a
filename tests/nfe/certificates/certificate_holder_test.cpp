/*
 * Tests how the certificate holder finds, checks, lists, removes and configures certificates,
 * using test certificates added to temporary stores. Each test builds certificates with
 * Certificate and adds them with AddToStore. It then drives a holder, mostly by setting the name
 * text of its certificate list, which loads the match at once. The checks cover the loaded
 * container, data, provider and expiry, and the exact exception messages. ConfigurationTest adds
 * INI files in a temporary folder, read with LoadConfig and written with SaveConfig.
 */
#include "nfe/certificates/certificate_holder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cctype>
#include <chrono>
#include <ctime>
#include <set>
#include <sstream>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/text/pin_scrambler.h"
#include "nfe/certificate_helpers.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/signing/xml_extension.h"

namespace trevolan::testing {
namespace {

// Two calls with one common name give two distinct certificates of one subject, as the duplicate
// tests need. A negative notAfterDays, such as -1, gives one that has already expired.
TestCertificate Certificate(const std::string& commonName, long notAfterDays = 365) {
    TestCertificateOptions options;
    // Entries go in from country to common name, and SubjectOf writes them back in reverse, common
    // name first, as the first test's assertion shows.
    options.subject = {
        {"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "RFB e-CNPJ A1"}, {"CN", commonName}};
    options.notAfterDays = notAfterDays;
    return MakeTestCertificate(options);
}

class CertificateHolderTest : public ::testing::Test {
protected:
    // Declared before holder_, so the stores are constructed before the holder and destroyed after
    // it.
    TemporaryCertificateStores stores_;
    TvlxXMLExtension holder_;
};

TEST_F(CertificateHolderTest, LoadsByItsWindowsSubjectAndTheLastMatchWins) {
    const TestCertificate first = Certificate("EMPRESA DUPLICADA LTDA:11222333000181");
    const TestCertificate second = Certificate("EMPRESA DUPLICADA LTDA:11222333000181");
    AddToStore(kCurrentUserStore, first);
    AddToStore(kCurrentUserStore, second);
    const std::string name = SubjectOf(second);
    ASSERT_EQ(name,
              "CN=EMPRESA DUPLICADA LTDA:11222333000181, OU=RFB e-CNPJ A1, O=ICP-Brasil, C=BR");

    // Through a plain string-list reference, as any caller of the list may set it.
    StringList& plain = holder_.GetNomeCertificado();
    // Surrounding blanks and the trailing line break do not stop the match, so the name is
    // compared trimmed.
    plain.SetText("  " + name + "\r\n");
    // Of the two certificates with one subject, the one added last is loaded.
    EXPECT_EQ(holder_.GetHashCertificado(), ContainerOf(second));
    EXPECT_EQ(holder_.GetCertData(), second.certificateBase64);
    EXPECT_EQ(holder_.GetProviderName(), "arquivo");

    // A name that matches nothing throws, and the message quotes the list text together with its
    // CRLF.
    EXPECT_EQ(MessageOf<EvlxCertStoreException>(
                  [&] { holder_.GetNomeCertificado().SetText("CN=NINGUEM"); }),
              "O certificado: CN=NINGUEM\r\n não foi encontrado. Talvez o nome esteja incorreto.");
    // The failed load leaves no certificate from the previous successful one.
    EXPECT_EQ(holder_.GetCertificate(), nullptr);
    // Clearing the name is not an error in itself; only CheckNomeCertificado refuses an empty
    // name.
    EXPECT_NO_THROW(holder_.GetNomeCertificado().SetText(""));
    EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { holder_.CheckNomeCertificado(); }),
              "O nome do certificado está vazio.");
}

TEST_F(CertificateHolderTest, SearchRefusesExpiredAndMissingCertificates) {
    const TestCertificate expired = Certificate("EMPRESA VENCIDA LTDA:11222333000181", -1);
    AddToStore(kCurrentUserStore, expired);
    const std::string name = SubjectOf(expired);
    holder_.GetNomeCertificado().SetText(name);

    // The expiry still reads from the loaded expired certificate. Only BuscarCertificado refuses
    // it, dating the refusal with FormatDateTime.
    const auto validUntil = holder_.GetVencimentoCertificado();
    EXPECT_LT(validUntil, std::chrono::system_clock::now());
    EXPECT_EQ(MessageOf<EvlxCertStoreException>([&] { holder_.BuscarCertificado(); }),
              "Erro ao buscar Certificado [" + name +
                  "\r\n] \r\nCertificado vencido em: " + FormatDateTime(validUntil));

    // Removal reports true while the certificate exists and false once it is gone. The search then
    // reports it as missing rather than expired.
    EXPECT_TRUE(holder_.RemoverCertificado(name));
    EXPECT_FALSE(holder_.RemoverCertificado(name));
    EXPECT_EQ(MessageOf<EvlxCertStoreException>([&] { holder_.BuscarCertificado(); }),
              "Certificado não encontrado \r\n" + name + "\r\n");
}

// Last year's certificate, now expired, beside this year's of one subject: the search checks
// and reports the one that signs.
TEST_F(CertificateHolderTest, SearchChecksTheCertificateThatSigns) {
    // The expired one is added first and the valid one last. The search succeeds only if it checks
    // the certificate the load chose, the later one.
    const TestCertificate lastYear = Certificate("EMPRESA RENOVADA LTDA:11222333000181", -1);
    const TestCertificate thisYear = Certificate("EMPRESA RENOVADA LTDA:11222333000181");
    AddToStore(kCurrentUserStore, lastYear);
    AddToStore(kCurrentUserStore, thisYear);
    holder_.GetNomeCertificado().SetText(SubjectOf(thisYear));

    EXPECT_NO_THROW(holder_.BuscarCertificado());
    EXPECT_EQ(holder_.GetHashCertificado(), ContainerOf(thisYear));
    EXPECT_GT(holder_.GetVencimentoCertificado(), std::chrono::system_clock::now());
}

// FormatDateTime writes day/month/year and adds hours:minutes:seconds only when the time is not
// exactly midnight. tm_mon counts from zero, so 1 is the second month and day 3 prints as "03/02".
// tm_isdst of -1 lets mktime decide daylight saving, so the result is local midnight.
TEST(ExpiryDateTest, WrittenDayFirstWithoutTheTimeAtMidnight) {
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 1;
    local.tm_mday = 3;
    local.tm_isdst = -1;
    const auto midnight = std::chrono::system_clock::from_time_t(std::mktime(&local));
    EXPECT_EQ(FormatDateTime(midnight), "03/02/2026");
    EXPECT_EQ(FormatDateTime(midnight + std::chrono::hours(14) + std::chrono::minutes(5) +
                             std::chrono::seconds(9)),
              "03/02/2026 14:05:09");
}

// The plain holder fails only when searching, while TvlxXMLExtension fails as soon as the kind is
// set, each with its own message.
TEST_F(CertificateHolderTest, TheActiveDirectoryStoreCannotBeOpened) {
    TvlxCertificateHolder holder;
    holder.SetTipoCertificado(ckActiveDiretory);
    EXPECT_EQ(MessageOf<EvlxCertStoreException>([&] { holder.BuscarCertificado(); }),
              "Erro ao abrir Certificado.\r\nStore 3 [O repositório de certificados do Active "
              "Directory não está disponível.]");
    EXPECT_EQ(
        MessageOf<EvlxCertStoreException>([&] { holder_.SetTipoCertificado(ckActiveDiretory); }),
        "CertStore Open failed, 2");
}

TEST_F(CertificateHolderTest, SearchWithoutANameAsksForOne) {
    const TestCertificate valid = Certificate("EMPRESA PERGUNTADA LTDA:11222333000181");
    AddToStore(kCurrentUserStore, valid);
    int asked = 0;
    // With no name set, BuscarCertificado calls this handler exactly once and uses the name it
    // writes through the reference.
    holder_.SetOnCheckCertificate([&](std::string& name) {
        ++asked;
        name = SubjectOf(valid);
    });
    EXPECT_NO_THROW(holder_.BuscarCertificado());
    EXPECT_EQ(asked, 1);
    EXPECT_EQ(holder_.GetHashCertificado(), ContainerOf(valid));
}

// The third AddToStore argument, false, stores the certificate without its key.
TEST_F(CertificateHolderTest, ListingAppendsAndMarksCertificatesWithoutKey) {
    const TestCertificate withKey = Certificate("COM CHAVE:11222333000181");
    const TestCertificate withoutKey = Certificate("SEM CHAVE:11222333000181");
    AddToStore(kCurrentUserStore, withKey);
    AddToStore(kCurrentUserStore, withoutKey, false);
    StringList list;
    list.Add("existente");
    // Listing appends after the existing entry and writes a certificate without a key with an
    // "[ERROR] " prefix.
    holder_.ListarCertificados(&list);
    EXPECT_EQ(list.Text(), "existente\r\n" + SubjectOf(withKey) + "\r\n[ERROR] " +
                               SubjectOf(withoutKey) + "\r\n");
    EXPECT_EQ(MessageOf<EvlxCheckParams>([&] { holder_.ListarCertificados(nullptr); }),
              "Parâmetro aList não foi instanciado (nil).");
}

// Nothing is added, so the store folder is missing; listing still succeeds and yields no entry.
TEST_F(CertificateHolderTest, AMissingStoreFolderIsAnEmptyStore) {
    StringList list;
    holder_.ListarCertificados(&list);
    EXPECT_EQ(list.Count(), 0u);
}

TEST_F(CertificateHolderTest, PinUnlocksAnEncryptedKeyAndTheNoteIsSigned) {
    const TestCertificate certificate = Certificate("EMPRESA COM PIN LTDA:11222333000181");
    // The fourth argument is the PIN that encrypts the stored key.
    AddToStore(kCurrentUserStore, certificate, true, "1234");
    const std::string keyFile =
        CertificateStoreFolder(kCurrentUserStore) + ContainerOf(certificate) + ".key";
    struct stat status {};
    ASSERT_EQ(::stat(keyFile.c_str(), &status), 0);
    // Masking with 0777 keeps only the permission bits, and the key file must be readable and
    // writable by its owner alone.
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    EXPECT_NE(ReadFile(keyFile).find("ENCRYPTED PRIVATE KEY"), std::string::npos);

    // A wrong PIN fails at the load itself, before any signing.
    holder_.SetPinCode("9999");
    EXPECT_EQ(MessageOf<EvlxCertificateException>(
                  [&] { holder_.GetNomeCertificado().SetText(SubjectOf(certificate)); }),
              "Erro ao atribuir PIN code [Pin Code informado não confere.]");

    holder_.SetPinCode("1234");
    holder_.GetNomeCertificado().SetText(SubjectOf(certificate));
    NFeFixtureOptions options;
    options.withProtocol = false;
    std::string xml = MakeSignedNFe(options).xml;
    // The signature is checked with the xmldsig namespace bound to the prefix na. The signing
    // certificate must also be embedded in the XML.
    holder_.AssinarXml(xml);
    EXPECT_NO_THROW(VerificaAssinaturaXml(xml, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'"));
    EXPECT_NE(xml.find(certificate.certificateBase64), std::string::npos);
}

// A PIN set goes to the certificate the next load chooses, and to no other until it is set
// again: a host that names another company's certificate without its PIN presents nothing.
TEST_F(CertificateHolderTest, APinGoesOnlyToTheCertificateItWasSetFor) {
    const TestCertificate first = Certificate("PRIMEIRA EMPRESA LTDA:11222333000181");
    const TestCertificate second = Certificate("SEGUNDA EMPRESA LTDA:22333444000155");
    AddToStore(kCurrentUserStore, first, true, "1111");
    AddToStore(kCurrentUserStore, second, true, "2222");
    // Signs a fresh unsigned note and reports whether the given certificate was embedded in it.
    const auto signs = [&](const TestCertificate& certificate) {
        NFeFixtureOptions options;
        options.withProtocol = false;
        std::string xml = MakeSignedNFe(options).xml;
        holder_.AssinarXml(xml);
        return xml.find(certificate.certificateBase64) != std::string::npos;
    };

    holder_.SetPinCode("1111");
    holder_.GetNomeCertificado().SetText(SubjectOf(first));
    EXPECT_TRUE(signs(first));
    // The first company's PIN is not tried on the second one's key, which stays locked.
    EXPECT_NO_THROW(holder_.GetNomeCertificado().SetText(SubjectOf(second)));
    EXPECT_THAT(MessageOf<EvlxSignatureException>([&] { signs(second); }),
                ::testing::HasSubstr(ContainerOf(second)));
    // Returning to the first certificate without setting its PIN again also loads quietly.
    EXPECT_NO_THROW(holder_.GetNomeCertificado().SetText(SubjectOf(first)));

    holder_.SetPinCode("2222");
    holder_.GetNomeCertificado().SetText(SubjectOf(second));
    EXPECT_TRUE(signs(second));
}

// Settings that name no certificate, or one that is not in the store, loaded after another
// company's: nothing of the certificate loaded before is left to sign with.
TEST_F(CertificateHolderTest, ALoadWithoutItsCertificateKeepsNothingOfThePreviousOne) {
    const TestCertificate first = Certificate("PRIMEIRA EMPRESA LTDA:11222333000181");
    AddToStore(kCurrentUserStore, first);
    TemporaryFolder folder;
    holder_.SetSectionINI("NFE");
    // Both the empty name and a name absent from every store follow a certificate that did load.
    for (const std::string next : {"", "CN=NINGUEM, O=OUTRA"}) {
        SCOPED_TRACE(next);
        holder_.GetNomeCertificado().SetText(SubjectOf(first));
        ASSERT_EQ(holder_.GetHashCertificado(), ContainerOf(first));
        IniFile settings(folder.Write("outra.ini", "[NFE]\r\nNomeCertificado=" + next + "\r\n"));
        holder_.SetConfigINI(&settings);
        try {
            // The absent name makes the load throw; catching it lets the checks below run for both
            // cases.
            holder_.LoadConfig("");
        } catch (const EvlxCertStoreException&) {
        }
        // settings is destroyed at the end of each iteration, so the holder must not keep its
        // address.
        holder_.SetConfigINI(nullptr);
        // Neither the container nor the certificate data of the earlier load remains, and signing
        // fails.
        EXPECT_EQ(holder_.GetHashCertificado(), "");
        EXPECT_EQ(holder_.GetCertData(), "");
        NFeFixtureOptions options;
        options.withProtocol = false;
        std::string xml = MakeSignedNFe(options).xml;
        EXPECT_THROW(holder_.AssinarXml(xml), EvlxSignatureException);
    }
}

TEST_F(CertificateHolderTest, PinRefusals) {
    // An equals sign and a non-ASCII letter are both refused, and a refused PIN leaves the
    // previous, empty one in place.
    EXPECT_THROW(holder_.SetPinCode("12=34"), EvlxCertificateException);
    EXPECT_THROW(holder_.SetPinCode("pässwort"), EvlxCertificateException);
    EXPECT_EQ(holder_.GetPinCode(), "");

    TestCertificateOptions options;
    // The subject holds only a common name, which the PIN step cannot turn into a short name.
    options.subject = {{"CN", "SOZINHO"}};
    const TestCertificate single = MakeTestCertificate(options);
    AddToStore(kCurrentUserStore, single);
    holder_.SetPinCode("1234");
    EXPECT_EQ(MessageOf<EvlxCertificateException>(
                  [&] { holder_.GetNomeCertificado().SetText("CN=SOZINHO"); }),
              "Erro ao atribuir PIN code [Não foi possível determinar o nome curto do "
              "certificado A3: CN=SOZINHO\r\n]");
}

// A PKCS#12 password is the PIN, so the README names the characters such a password cannot
// hold: exactly those SetPinCode refuses, and the signs it names are all taken.
TEST_F(CertificateHolderTest, TheReadmeNamesTheCharactersAPfxPasswordCannotHold) {
    const std::string readme = ReadFile(SourceFolder() + "README.md");
    const std::size_t start = readme.find("- It cannot open a `.pfx`");
    ASSERT_NE(start, std::string::npos);
    // The bullet runs from its opening words to the end of that line.
    const std::string bullet = readme.substr(start, readme.find('\n', start) - start);
    // The refused characters stand in a span between double backticks (it holds a backtick),
    // the accepted signs in the last span.
    const auto characters = [](const std::string& span) {
        // Splits a span at whitespace, and each word must be a single character.
        std::set<char> named;
        std::istringstream words(span);
        for (std::string word; words >> word;) {
            EXPECT_EQ(word.size(), 1u) << word;
            named.insert(word[0]);
        }
        return named;
    };
    // The refused characters sit between the first pair of double backticks, since a single
    // backtick among them would end a one-backtick span.
    const std::size_t refusedStart = bullet.find("``") + 2;
    const std::set<char> refused =
        characters(bullet.substr(refusedStart, bullet.find("``", refusedStart) - refusedStart));
    const std::size_t acceptedEnd = bullet.rfind('`');
    // The accepted signs are the last one-backtick span, running from one past the second-to-last
    // backtick up to the last.
    const std::size_t acceptedStart = bullet.rfind('`', acceptedEnd - 1) + 1;
    const std::set<char> accepted =
        characters(bullet.substr(acceptedStart, acceptedEnd - acceptedStart));
    const auto takes = [this](const std::string& pin) {
        try {
            holder_.SetPinCode(pin);
            return true;
        } catch (const EvlxCertificateException&) {
            return false;
        }
    };
    // A blank cannot be written as a word of a span, so the README must name it in words, and a
    // PIN with a blank is checked separately.
    EXPECT_NE(bullet.find("a blank"), std::string::npos);
    EXPECT_FALSE(takes("senha 1"));
    // Covers every printable ASCII character except the blank, each appended to a valid prefix so
    // that only that character decides.
    for (char c = '!'; c <= '~'; ++c) {
        SCOPED_TRACE(std::string("character ") + c);
        const bool taken = takes(std::string("senha") + c);
        EXPECT_EQ(refused.count(c) == 1, !taken);
        // Letters and digits are not listed among the accepted signs, so only other characters are
        // matched against that list. isalnum needs the char as unsigned char.
        if (!std::isalnum(static_cast<unsigned char>(c))) {
            EXPECT_EQ(accepted.count(c) == 1, taken);
        }
    }
}

// Adds the same certificate to the memory, local-machine and current-user stores, so whichever
// kind a configuration chooses finds it.
class ConfigurationTest : public CertificateHolderTest {
protected:
    void SetUp() override {
        certificate_ = Certificate("EMPRESA CONFIGURADA LTDA:11222333000181");
        for (const int location : {kMemoryStore, kLocalMachineStore, kCurrentUserStore})
            AddToStore(location, certificate_);
        name_ = SubjectOf(certificate_);
    }

    std::string WriteConfig(const std::string& body) {
        // Every file starts with the NFE section header that the tests select with SetSectionINI.
        return folder_.Write("config.ini", "[NFE]\r\n" + body);
    }

    TemporaryFolder folder_;
    TestCertificate certificate_;
    std::string name_;
};

TEST_F(ConfigurationTest, KindComesFromTipoCertificadoThenRepositorio) {
    struct Case {
        std::string tipo;         // "" leaves the key out
        std::string repositorio;  // "" leaves the key out
        TCertificadoKind kind;
        std::string provider;
    };
    // TipoCertificado alone leaves the file kind, and Repositorio decides, compared without regard
    // to case. The memory store is the only case with provider "memoria".
    const std::vector<Case> cases = {
        {"", "", ckFile, "arquivo"},
        {"LocalMachine", "", ckFile, "arquivo"},
        {"LocalMachine", "local_machine_store", ckLocalMachine, "arquivo"},
        {"localmachine", "LOCAL_MACHINE_STORE", ckLocalMachine, "arquivo"},
        {"LocalMachine", "MEMORY_STORE", ckMemory, "memoria"},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.tipo + "/" + test.repositorio);
        std::string body = "NomeCertificado=" + name_ + "\r\n";
        if (!test.tipo.empty()) body += "TipoCertificado=" + test.tipo + "\r\n";
        if (!test.repositorio.empty()) body += "Repositorio=" + test.repositorio + "\r\n";
        IniFile ini(WriteConfig(body));
        // A new holder per case, so no kind from an earlier case carries over.
        TvlxXMLExtension holder;
        holder.SetConfigINI(&ini);
        holder.SetSectionINI("NFE");
        holder.LoadConfig("");
        EXPECT_EQ(holder.GetTipoCertificado(), test.kind);
        // The signer's current store equals the kind's numeric value.
        EXPECT_EQ(holder.GetXmlSigner().GetCurrentStore(), static_cast<int>(test.kind));
        EXPECT_EQ(holder.GetProviderName(), test.provider);
        EXPECT_EQ(holder.GetHashCertificado(), ContainerOf(certificate_));
    }
}

TEST_F(ConfigurationTest, SavedConfigurationReadsBack) {
    IniFile ini(WriteConfig(""));
    holder_.SetConfigINI(&ini);
    holder_.SetSectionINI("NFE");
    holder_.SetTipoCertificado(ckLocalMachine);
    holder_.GetNomeCertificado().SetText(name_);
    holder_.SetPinCode("ab12");
    holder_.SetDiretorioTemplates("\\Modelos");
    holder_.SaveConfig("");

    // The kind is saved as the Repositorio name in capitals, and TipoCertificado is not written at
    // all.
    EXPECT_EQ(ini.ReadString("NFE", "Repositorio", ""), "LOCAL_MACHINE_STORE");
    EXPECT_EQ(ini.ReadString("NFE", "NomeCertificado", ""), name_);
    // The PIN is stored scrambled, and TvlxCriptografia::Decrypt restores it.
    const std::string scrambled = ini.ReadString("NFE", "PINCODE", "");
    EXPECT_NE(scrambled, "ab12");
    EXPECT_EQ(TvlxCriptografia::Decrypt(scrambled), "ab12");
    EXPECT_FALSE(ini.ValueExists("NFE", "TipoCertificado"));
    // A slash is appended to the templates folder. The schemas folder, never set, is written with
    // a value of its own.
    EXPECT_EQ(ini.ReadString("NFE", "DiretorioTemplates", ""), "\\Modelos/");
    EXPECT_EQ(ini.ReadString("NFE", "DiretorioEsquemas", ""), "Esquemas\\");
    struct stat status {};
    ASSERT_EQ(::stat(ini.FileName().c_str(), &status), 0);
    // The settings file, which holds the scrambled PIN, is left readable and writable only by its
    // owner.
    EXPECT_EQ(status.st_mode & 0777, 0600u);

    // A fresh holder reading the same file gets back the kind, the PIN and the certificate.
    TvlxXMLExtension reloaded;
    reloaded.SetConfigINI(&ini);
    reloaded.SetSectionINI("NFE");
    reloaded.LoadConfig("");
    EXPECT_EQ(reloaded.GetTipoCertificado(), ckLocalMachine);
    EXPECT_EQ(reloaded.GetPinCode(), "ab12");
    EXPECT_EQ(reloaded.GetHashCertificado(), ContainerOf(certificate_));
}

TEST_F(ConfigurationTest, MissingConfigurationIsNamed) {
    // Without a ConfigINI, both LoadConfig and SaveConfig throw, each with its own message.
    EXPECT_EQ(MessageOf<EvlxConfigINIException>([&] { holder_.LoadConfig(""); }),
              "Não foi possível carregar as configurações, pois o objeto ConfigINI não foi "
              "definido corretamente.");
    EXPECT_EQ(MessageOf<EvlxConfigINIException>([&] { holder_.SaveConfig(""); }),
              "Não foi possível salvar as configurações, pois o objeto ConfigINI não foi "
              "definido corretamente.");
    // A ConfigINI whose file does not exist is named by its full path.
    IniFile missing(folder_.Path() + "falta.ini");
    holder_.SetConfigINI(&missing);
    EXPECT_EQ(MessageOf<EvlxConfigINIException>([&] { holder_.LoadConfig(""); }),
              "Arquivo ini de configuração não foi encontrado em " + folder_.Path() + "falta.ini");
}

}  // namespace
}  // namespace trevolan::testing
