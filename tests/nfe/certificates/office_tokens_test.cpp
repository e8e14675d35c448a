#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>

#include "fixtures/nfe_fixture.h"
#include "fixtures/softhsm_tokens.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/text/pin_scrambler.h"
#include "nfe/certificate_helpers.h"
#include "nfe/signing/xml_extension.h"

namespace trevolan::testing {
namespace {

constexpr const char* kSpyModule = "/usr/lib/x86_64-linux-gnu/pkcs11/pkcs11-spy.so";
constexpr const char* kRefusedPin = "Erro ao atribuir PIN code [Pin Code informado não confere.]";

// The settings of a company: its certificate and PIN, and for a token company its kind.
std::string CompanyConfig(const TemporaryFolder& folder, bool token, const std::string& name,
                          const std::string& pin) {
    return folder.Write("config.ini", std::string("[NFE]\r\n") +
                                          (token ? "TipoCertificado=SmartCard\r\n"
                                                   "Repositorio=SMART_CARD_USER_STORE\r\n"
                                                 : "") +
                                          "NomeCertificado=" + name +
                                          "\r\nPINCODE=" + TvlxCriptografia::Encrypt(pin) + "\r\n");
}

// Loads the settings file into the component; the failure's message, "" when it loaded.
std::string LoadSettings(TvlxXMLExtension& component, const std::string& file) {
    IniFile settings(file);
    component.SetConfigINI(&settings);
    std::string failure;
    try {
        component.LoadConfig("");
    } catch (const Exception& error) {
        failure = error.Message();
    }
    component.SetConfigINI(nullptr);
    return failure;
}

// Loads a company's settings into the component and signs a note with it, checked by xmlsec1
// against the company's certificate alone; what went wrong, "" when nothing did.
std::string LoadsAndSigns(TvlxXMLExtension& component, const TemporaryFolder& work, bool token,
                          const TestCertificate& certificate, const std::string& pin) {
    const std::string failure =
        LoadSettings(component, CompanyConfig(work, token, SubjectOf(certificate), pin));
    if (!failure.empty()) return failure;
    try {
        return SignsAs(component, certificate, work) ? "" : "the signature was refused";
    } catch (const Exception& error) {
        return error.Message();
    }
}

TestCertificate CompanyCertificate(const std::string& commonName) {
    TestCertificateOptions options;
    options.subject = {
        {"C", "BR"}, {"O", "ICP-Brasil"}, {"OU", "RFB e-CNPJ A3"}, {"CN", commonName}};
    return MakeTestCertificate(options);
}

std::chrono::system_clock::time_point NotAfterOf(const TestCertificate& certificate) {
    std::tm utc{};
    ASN1_TIME_to_tm(X509_get0_notAfter(LoadX509(certificate.certificatePem).get()), &utc);
    return std::chrono::system_clock::from_time_t(timegm(&utc));
}

// What OpenSC's pkcs11-spy logged of the calls into the module.
class SpyLog {
public:
    explicit SpyLog(std::string path) : path_(std::move(path)) {}
    // How often the text stands in the log from the mark on (the whole log without one).
    std::size_t Count(const std::string& text, std::size_t mark = 0) const {
        const std::string log = ReadFile(path_);
        std::size_t count = 0;
        for (auto at = log.find(text, mark); at != std::string::npos;
             at = log.find(text, at + text.size()))
            ++count;
        return count;
    }
    std::size_t Mark() const { return ReadFile(path_).size(); }

private:
    std::string path_;
};

// Tokens made by SoftHSM2 and reached through OpenSC's pkcs11-spy, which logs every call into
// the module.
class OfficeTokensTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SoftHsmTokens::Get().Available()) GTEST_SKIP() << "SoftHSM2 tools not installed";
        SetPkcs11ModulePath(SoftHsmTokens::Get().ModulePath());
    }
    void TearDown() override { SetPkcs11ModulePath(""); }

    // Runs the scenario in a process of its own, where the spy in front of SoftHSM2 is the first
    // module loaded and the office's tokens are made before it; the scenario returns what went
    // wrong, "" when nothing did.
    void ThroughTheSpy(const std::function<std::string(const OfficeTokens&, SpyLog&)>& scenario) {
        if (!std::filesystem::exists(kSpyModule))
            GTEST_SKIP() << "OpenSC's pkcs11-spy not installed";
        if (!RunProgram({"xmlsec1", "--version"})) GTEST_SKIP() << "xmlsec1 command not installed";
        GTEST_FLAG_SET(death_test_style, "threadsafe");
        EXPECT_EXIT(
            {
                const OfficeTokens& office = SoftHsmTokens::Get().Office();
                ::setenv("PKCS11SPY", SoftHsmTokens::Get().ModulePath().c_str(), 1);
                ::setenv("PKCS11SPY_OUTPUT", (work_.Path() + "spy.log").c_str(), 1);
                SetPkcs11ModulePath(kSpyModule);
                SpyLog spy(work_.Path() + "spy.log");
                const std::string failures =
                    office.available ? scenario(office, spy) : "the office's tokens not made\n";
                std::fprintf(stderr, "%s", failures.c_str());
                // The child leaves by _Exit, past the destructors that would remove its folders
                // (the spy's log holds the PINs).
                std::filesystem::remove_all(work_.Path());
                std::filesystem::remove_all(stores_.Path());
                std::filesystem::remove_all(
                    std::filesystem::path(std::getenv("SOFTHSM2_CONF")).parent_path());
                std::_Exit(failures.empty() ? 0 : 1);
            },
            ::testing::ExitedWithCode(0), "");
    }

    TemporaryCertificateStores stores_;
    TemporaryFolder work_;
};

// One component serving an office's companies in turn: a PIN goes to its own token only, tokens
// of one label included, and the PIN of settings that name no certificate goes nowhere; so no
// login is refused while every configured PIN is right. A PIN stopped before it reached a token
// is still given to the next certificate named. A wrong PIN for a token the process is
// logged in to is refused without reaching the token, and is not presented again once the
// settings are mended.
TEST_F(OfficeTokensTest, EachCompanysPinGoesToItsOwnTokenOnly) {
    ThroughTheSpy([&](const OfficeTokens& office, SpyLog& spy) {
        const SoftHsmTokens& tokens = SoftHsmTokens::Get();
        const TestCertificate fileCompany = MakeTestCertificate();
        std::filesystem::create_directories(CertificateStoreFolder(kCurrentUserStore));
        std::filesystem::copy_file(MakePfx(work_, fileCompany, "segredo123", "a1.pfx"),
                                   CertificateStoreFolder(kCurrentUserStore) + "a1.pfx");
        TvlxXMLExtension component;
        component.SetSectionINI("NFE");
        std::string failures;
        const auto loadsAndSigns = [&](const std::string& company, bool token,
                                       const TestCertificate& certificate, const std::string& pin) {
            const std::string failure = LoadsAndSigns(component, work_, token, certificate, pin);
            if (!failure.empty()) failures += company + ": " + failure + "\n";
        };
        loadsAndSigns("A1 company", false, fileCompany, "segredo123");
        // A host that sets the PIN and names a certificate whose key is out of reach: the PIN
        // never reached a token, so it still goes to the next certificate named.
        try {
            component.SetTipoCertificado(ckSmartCard);
            component.SetPinCode(SoftHsmTokens::kPin);
            const std::string noKey = MessageOf<Exception>([&] {
                component.GetNomeCertificado().SetText(SubjectOf(tokens.CertificateWithoutKey()));
            });
            if (noKey !=
                "Erro ao atribuir PIN code [Não foi possível obter o contexto do "
                "Certificado]")
                failures += "a certificate without a key: " + noKey + "\n";
            component.GetNomeCertificado().SetText(SubjectOf(tokens.Certificate()));
            if (!SignsAs(component, tokens.Certificate(), work_))
                failures += "NFE-A3 named after a certificate without a key: not signed\n";
        } catch (const Exception& failure) {
            failures +=
                "NFE-A3 named after a certificate without a key: " + failure.Message() + "\n";
        }
        const std::string noCertificate = LoadSettings(
            component, work_.Write("sem.ini", "[NFE]\r\nPINCODE=" +
                                                  TvlxCriptografia::Encrypt("1234") + "\r\n"));
        if (!noCertificate.empty()) failures += "settings without a certificate: " + noCertificate;
        loadsAndSigns("TOKEN DOIS after settings without a certificate", true,
                      office.dois.certificate, office.dois.pin);
        loadsAndSigns("TOKEN UM after TOKEN DOIS", true, office.um.certificate, office.um.pin);
        loadsAndSigns("TOKEN DOIS after TOKEN UM", true, office.dois.certificate, office.dois.pin);
        loadsAndSigns("OUTRA-A3 after TOKEN DOIS", true, tokens.SecondCertificate(),
                      SoftHsmTokens::kSecondPin);
        if (spy.Count("CKR_PIN_INCORRECT") != 0) failures += "a login was refused\n";

        const std::size_t beforeWrongPin = spy.Mark();
        const std::string refusal = LoadSettings(
            component, CompanyConfig(work_, true, SubjectOf(tokens.SecondCertificate()), "0000"));
        if (refusal != kRefusedPin) failures += "wrong PIN: " + refusal + "\n";
        if (spy.Count("C_Login", beforeWrongPin) != 0)
            failures += "the wrong PIN reached a token the process is logged in to\n";
        loadsAndSigns("OUTRA-A3 with its PIN mended", true, tokens.SecondCertificate(),
                      SoftHsmTokens::kSecondPin);
        if (spy.Count("CKR_PIN_INCORRECT") != 0) failures += "a login was refused\n";
        if (spy.Count("C_Logout") != 0) failures += "a token was logged out\n";
        return failures;
    });
}

// A company's last-year and this-year certificates on two tokens of one label, whichever the
// module lists first: this year's is chosen, reported and signs, and only its token's PIN
// unlocks it, the other token's PIN being refused by this year's token.
TEST_F(OfficeTokensTest, ARenewedCertificateOnAnotherTokenOfOneLabelIsTheOneUsed) {
    ThroughTheSpy([&](const OfficeTokens& office, SpyLog&) {
        const SoftHsmTokens& tokens = SoftHsmTokens::Get();
        std::string failures;
        for (const OfficeTokens::Renewal& renewal : office.renewals) {
            const std::string order =
                std::stoull(renewal.thisYear.slot) < std::stoull(renewal.lastYear.slot)
                    ? "this year's token listed first: "
                    : "last year's token listed first: ";
            TvlxXMLExtension component;
            component.SetSectionINI("NFE");
            const std::string name = SubjectOf(renewal.thisYear.certificate);
            const std::string refusal =
                LoadSettings(component, CompanyConfig(work_, true, name, renewal.lastYear.pin));
            if (refusal != kRefusedPin) failures += order + "last year's PIN: " + refusal + "\n";
            if (!tokens.UserPinCountLow(renewal.thisYear.slot))
                failures += order + "this year's token did not refuse last year's PIN\n";
            if (tokens.UserPinCountLow(renewal.lastYear.slot))
                failures += order + "last year's token was given a wrong PIN\n";

            const std::string failure = LoadsAndSigns(
                component, work_, true, renewal.thisYear.certificate, renewal.thisYear.pin);
            if (!failure.empty()) failures += order + failure + "\n";
            if (component.GetVencimentoCertificado() != NotAfterOf(renewal.thisYear.certificate))
                failures += order + "another certificate's date was reported\n";
        }
        return failures;
    });
}

// A second component looking for a certificate on no plugged token reads the module's slots
// again, and the first component's token stays logged in: it signs with no other login.
TEST_F(OfficeTokensTest, ALookUpOfAnUnpluggedTokenLeavesTheOthersLoggedIn) {
    ThroughTheSpy([&](const OfficeTokens& office, SpyLog& spy) {
        std::string failures;
        TvlxXMLExtension first;
        first.SetSectionINI("NFE");
        const std::string loaded =
            LoadsAndSigns(first, work_, true, office.dois.certificate, office.dois.pin);
        if (!loaded.empty()) failures += "TOKEN DOIS: " + loaded + "\n";

        const std::size_t mark = spy.Mark();
        TvlxXMLExtension second;
        second.SetSectionINI("NFE");
        const TestCertificate unplugged =
            CompanyCertificate("EMPRESA SEM TOKEN LTDA:77888999000100");
        const std::string missing =
            LoadSettings(second, CompanyConfig(work_, true, SubjectOf(unplugged), office.dois.pin));
        if (missing.find("não foi encontrado") == std::string::npos)
            failures += "the unplugged certificate: " + missing + "\n";
        if (spy.Count("C_GetSlotList", mark) == 0) failures += "the slots were not read again\n";

        if (!SignsAs(first, office.dois.certificate, work_))
            failures += "the first component's signature was refused\n";
        if (spy.Count("C_Login", mark) != 0) failures += "the token was logged in again\n";
        if (spy.Count("C_Logout") != 0) failures += "a token was logged out\n";
        return failures;
    });
}

// A token plugged in while the program runs is found by the next load that looks for its
// certificate, though the module's tokens were read before.
TEST_F(OfficeTokensTest, ATokenPluggedInAfterTheStartIsFound) {
    ThroughTheSpy([&](const OfficeTokens&, SpyLog&) {
        TvlxXMLExtension component;
        component.SetSectionINI("NFE");
        component.SetTipoCertificado(ckSmartCard);
        StringList listed;
        component.ListarCertificados(&listed);
        const TestCertificate late =
            CompanyCertificate("EMPRESA DO TOKEN NOVO LTDA:99000111000122");
        if (!SoftHsmTokens::Get().PlugInLate("NOVO", "2580", late))
            return std::string("the token could not be plugged in\n");
        const std::string failure = LoadsAndSigns(component, work_, true, late, "2580");
        return failure.empty() ? failure : "the late token: " + failure + "\n";
    });
}

// Settings of a token company and of a company in the local machine's store, as SaveConfig
// writes them (with no "TipoCertificado"), load in a fresh component and sign, each certificate
// being in its own store only.
TEST_F(OfficeTokensTest, SavedSettingsLoadFromTheStoreTheyName) {
    if (!RunProgram({"xmlsec1", "--version"})) GTEST_SKIP() << "xmlsec1 command not installed";
    const TestCertificate localMachine =
        CompanyCertificate("EMPRESA DA MAQUINA LTDA:88999000000111");
    AddToStore(kLocalMachineStore, localMachine);
    struct Company {
        TCertificadoKind kind;
        const TestCertificate& certificate;
        std::string pin;
    };
    const Company companies[] = {
        {ckSmartCard, SoftHsmTokens::Get().Certificate(), SoftHsmTokens::kPin},
        {ckLocalMachine, localMachine, ""},
    };
    for (const Company& company : companies) {
        SCOPED_TRACE(SubjectOf(company.certificate));
        const std::string file = work_.Write("salva.ini", "");
        IniFile settings(file);
        TvlxXMLExtension saving;
        saving.SetConfigINI(&settings);
        saving.SetSectionINI("NFE");
        saving.SetTipoCertificado(company.kind);
        saving.GetNomeCertificado().SetText(SubjectOf(company.certificate));
        saving.SetPinCode(company.pin);
        saving.SaveConfig("");
        ASSERT_FALSE(IniFile(file).ValueExists("NFE", "TipoCertificado"));

        TvlxXMLExtension loading;
        loading.SetSectionINI("NFE");
        EXPECT_EQ(LoadSettings(loading, file), "");
        EXPECT_EQ(loading.GetTipoCertificado(), company.kind);
        EXPECT_TRUE(SignsAs(loading, company.certificate, work_));
    }
}

// Two components of one process on one token: one signs a hundred notes while the other loads
// the company's settings again and again. No load, with the right PIN or a wrong one, takes the
// token's key from the first; a wrong one is refused every time.
TEST_F(OfficeTokensTest, ALoadOfOneComponentNeverStopsAnothersSigning) {
    const TestCertificate& certificate = SoftHsmTokens::Get().Certificate();
    TvlxXMLExtension signing;
    signing.SetSectionINI("NFE");
    ASSERT_EQ(LoadSettings(signing,
                           CompanyConfig(work_, true, SubjectOf(certificate), SoftHsmTokens::kPin)),
              "");
    NFeFixtureOptions options;
    options.withProtocol = false;
    const std::string note = MakeSignedNFe(options).xml;
    const std::string pins[] = {SoftHsmTokens::kPin, SoftHsmTokens::kPin, SoftHsmTokens::kPin,
                                "9999"};
    for (const std::string& pin : pins) {
        SCOPED_TRACE("PIN " + pin);
        const std::string settings = work_.Write(
            "outra.ini", ReadFile(CompanyConfig(work_, true, SubjectOf(certificate), pin)));
        std::atomic<bool> signed100{false};
        int loads = 0;
        std::string loadFailure;
        std::thread loading([&] {
            TvlxXMLExtension other;
            other.SetSectionINI("NFE");
            while (!signed100) {
                const std::string failure = LoadSettings(other, settings);
                ++loads;
                if (failure != (pin == SoftHsmTokens::kPin ? "" : kRefusedPin))
                    loadFailure = failure;
            }
        });
        int signedNotes = 0;
        std::string signFailure;
        for (int count = 0; count < 100; ++count) {
            std::string xml = note;
            try {
                signing.AssinarXml(xml);
                VerificaAssinaturaXml(xml, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'");
                ++signedNotes;
            } catch (const Exception& failure) {
                signFailure = failure.Message();
            }
        }
        signed100 = true;
        loading.join();
        EXPECT_EQ(signedNotes, 100) << signFailure;
        EXPECT_GT(loads, 0);
        EXPECT_EQ(loadFailure, "");
    }
}

}  // namespace
}  // namespace trevolan::testing
