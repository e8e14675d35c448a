#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nfe/certificate_helpers.h"
#include "fixtures/nfe_fixture.h"
#include "fixtures/softhsm_tokens.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/text/pin_scrambler.h"
#include "foundation/signatures/signature_verifier.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/signing/xml_extension.h"

namespace trevolan::testing {
namespace {

// The smart-card store over SoftHSM2 tokens made for this process.
class SmartCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SoftHsmTokens::Get().Available()) GTEST_SKIP() << "SoftHSM2 tools not installed";
        SetPkcs11ModulePath(SoftHsmTokens::Get().ModulePath());
    }
    void TearDown() override { SetPkcs11ModulePath(""); }

    TemporaryCertificateStores stores_;
};

TEST_F(SmartCardTest, ListsTheCertificatesOfEveryToken) {
    TvlxXMLExtension holder;
    holder.SetTipoCertificado(ckSmartCard);
    StringList list;
    holder.ListarCertificados(&list);
    // Tokens come in the module's slot order.
    std::vector<std::string> lines = list.Lines();
    std::sort(lines.begin(), lines.end());
    std::vector<std::string> expected = {
        SubjectOf(SoftHsmTokens::Get().Certificate()),
        SubjectOf(SoftHsmTokens::Get().SecondCertificate()),
        "[ERROR] " + SubjectOf(SoftHsmTokens::Get().CertificateWithoutKey())};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(lines, expected);
}

TEST_F(SmartCardTest, ConfiguredTokenSignsWithTheRightPinOnly) {
    const std::string name = SubjectOf(SoftHsmTokens::Get().Certificate());
    TemporaryFolder folder;
    const auto config = [&](const std::string& pin) {
        return folder.Write("config.ini",
                            "[NFE]\r\nTipoCertificado=SmartCard\r\n"
                            "Repositorio=SMART_CARD_USER_STORE\r\nNomeCertificado=" +
                                name + "\r\nPINCODE=" + TvlxCriptografia::Encrypt(pin) + "\r\n");
    };

    IniFile wrong(config("1111"));
    TvlxXMLExtension refused;
    refused.SetConfigINI(&wrong);
    refused.SetSectionINI("NFE");
    try {
        refused.LoadConfig("");
        ADD_FAILURE() << "loaded with a wrong PIN";
    } catch (const EvlxCertificateException& failure) {
        EXPECT_EQ(failure.Message(), "Erro ao atribuir PIN code [Pin Code informado não confere.]");
    }

    IniFile right(config(SoftHsmTokens::kPin));
    TvlxXMLExtension holder;
    holder.SetConfigINI(&right);
    holder.SetSectionINI("NFE");
    holder.LoadConfig("");
    EXPECT_EQ(holder.GetTipoCertificado(), ckSmartCard);
    EXPECT_EQ(holder.GetProviderName(), SoftHsmTokens::kTokenLabel);
    EXPECT_EQ(holder.GetHashCertificado(), "01");
    EXPECT_NO_THROW(holder.BuscarCertificado());

    NFeFixtureOptions options;
    options.withProtocol = false;
    std::string xml = MakeSignedNFe(options).xml;
    holder.AssinarXml(xml);
    EXPECT_NO_THROW(VerificaAssinaturaXml(xml, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'"));
    EXPECT_NE(xml.find(SoftHsmTokens::Get().Certificate().certificateBase64), std::string::npos);
}

// The configuration of a company: its kind, its certificate and its PIN.
std::string CompanyConfig(const TemporaryFolder& folder, bool token, const std::string& name,
                          const std::string& pin) {
    return folder.Write("config.ini", std::string("[NFE]\r\n") +
                                          (token ? "TipoCertificado=SmartCard\r\n"
                                                   "Repositorio=SMART_CARD_USER_STORE\r\n"
                                                 : "") +
                                          "NomeCertificado=" + name +
                                          "\r\nPINCODE=" + TvlxCriptografia::Encrypt(pin) + "\r\n");
}

// One component serving an office's companies, a PKCS#12 company and two token companies, each
// with its own PIN, through OpenSC's pkcs11-spy in front of SoftHSM2, which logs every call: a
// PIN goes to its own token only, so no login is refused while every configured PIN is right;
// a wrong PIN for a token is refused after that PIN alone was presented, and is not presented
// again once the configuration is mended. In a process of its own, where the spy is the first
// module loaded.
TEST_F(SmartCardTest, EachCompanysPinGoesToItsOwnCertificateOnly) {
    const std::string spy = "/usr/lib/x86_64-linux-gnu/pkcs11/pkcs11-spy.so";
    if (!std::filesystem::exists(spy)) GTEST_SKIP() << "OpenSC's pkcs11-spy not installed";
    if (!RunProgram({"xmlsec1", "--version"})) GTEST_SKIP() << "xmlsec1 command not installed";
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    TemporaryFolder work;
    const std::string log = work.Path() + "spy.log";
    const SoftHsmTokens& tokens = SoftHsmTokens::Get();
    const TestCertificate& tokenA = tokens.Certificate();
    const TestCertificate& tokenB = tokens.SecondCertificate();
    const TestCertificate fileCompany = MakeTestCertificate();
    EXPECT_EXIT(
        {
            ::setenv("PKCS11SPY", tokens.ModulePath().c_str(), 1);
            ::setenv("PKCS11SPY_OUTPUT", log.c_str(), 1);
            SetPkcs11ModulePath(spy);
            std::filesystem::create_directories(CertificateStoreFolder(kCurrentUserStore));
            std::filesystem::copy_file(MakePfx(work, fileCompany, "segredo123", "a1.pfx"),
                                       CertificateStoreFolder(kCurrentUserStore) + "a1.pfx");
            const auto refusedLogins = [&] {
                const std::string text = ReadFile(log);
                std::size_t count = 0;
                for (auto at = text.find("CKR_PIN_INCORRECT"); at != std::string::npos;
                     at = text.find("CKR_PIN_INCORRECT", at + 1))
                    ++count;
                return count;
            };
            TvlxXMLExtension component;
            component.SetSectionINI("NFE");
            std::string failures;
            const auto loadsAndSigns = [&](const std::string& company, bool token,
                                           const TestCertificate& certificate,
                                           const std::string& pin) {
                IniFile config(CompanyConfig(work, token, SubjectOf(certificate), pin));
                component.SetConfigINI(&config);
                try {
                    component.LoadConfig("");
                    if (!SignsAs(component, certificate, work))
                        failures += company + ": the signature was refused\n";
                } catch (const Exception& failure) {
                    failures += company + ": " + failure.Message() + "\n";
                }
                component.SetConfigINI(nullptr);
            };
            loadsAndSigns("A1 company", false, fileCompany, "segredo123");
            loadsAndSigns("token company A after the A1 company", true, tokenA,
                          SoftHsmTokens::kPin);
            loadsAndSigns("token company B after token company A", true, tokenB,
                          SoftHsmTokens::kSecondPin);
            loadsAndSigns("token company A after token company B", true, tokenA,
                          SoftHsmTokens::kPin);
            if (refusedLogins() != 0) failures += "a login was refused\n";

            IniFile wrong(CompanyConfig(work, true, SubjectOf(tokenB), "0000"));
            component.SetConfigINI(&wrong);
            const std::string refusal =
                MessageOf<EvlxCertificateException>([&] { component.LoadConfig(""); });
            if (refusal != "Erro ao atribuir PIN code [Pin Code informado não confere.]")
                failures += "wrong PIN: " + refusal + "\n";
            if (refusedLogins() != 1) failures += "not one refused login for one wrong PIN\n";
            // The configuration mended, the refused PIN is not tried again.
            loadsAndSigns("token company B with its PIN mended", true, tokenB,
                          SoftHsmTokens::kSecondPin);
            if (refusedLogins() != 1) failures += "the refused PIN was presented again\n";
            std::fprintf(stderr, "%s", failures.c_str());
            // The child leaves by _Exit, past the destructors that would remove its folders
            // (the spy's log holds the PINs).
            std::filesystem::remove_all(work.Path());
            std::filesystem::remove_all(stores_.Path());
            std::filesystem::remove_all(
                std::filesystem::path(std::getenv("SOFTHSM2_CONF")).parent_path());
            std::_Exit(failures.empty() ? 0 : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace trevolan::testing
