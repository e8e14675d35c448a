/*
 * Tests the smart-card store of the XML extension over SoftHSM2 tokens: listing every token's
 * certificates, loading a token company's settings with a wrong or right PIN, and signing a note
 * that verifies with the token's certificate. SetUp points the PKCS#11 module path at SoftHSM2 and
 * TearDown clears it, so the tokens are reached only while a test runs; a test is skipped when the
 * SoftHSM2 tools are absent. The last test checks that the provider name and key id taken from the
 * component lead a separate signer to the certificate's place in the list.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"
#include "fixtures/softhsm_tokens.h"
#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/text/pin_scrambler.h"
#include "nfe/certificate_helpers.h"
#include "nfe/certificates/certificate_subject.h"
#include "nfe/signing/xml_extension.h"
#include "nfe/signing/xml_signer.h"

namespace trevolan::testing {
namespace {

// The smart-card store over SoftHSM2 tokens made for this process.
class SmartCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (!SoftHsmTokens::Get().Available()) GTEST_SKIP() << "SoftHSM2 tools not installed";
        SetPkcs11ModulePath(SoftHsmTokens::Get().ModulePath());
    }
    // Clearing the module path keeps later tests from reaching these tokens.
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
    // Sorting both sides makes the check hold whatever the slot order; the certificate whose key
    // is missing is expected with an "[ERROR] " prefix.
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
    // Each call rewrites the same config.ini, so the wrong-PIN settings are loaded before the
    // right-PIN call replaces the file.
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
    // A load that does not throw is recorded as a failure; any exception of another type leaves
    // the test and fails it.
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
    // The token's label, with its serial number as two tokens may share a label.
    EXPECT_EQ(holder.GetProviderName().rfind(std::string(SoftHsmTokens::kTokenLabel) + " (", 0),
              0u);
    // Every token used here numbers its key 01, so the key id alone cannot name the token.
    EXPECT_EQ(holder.GetHashCertificado(), "01");
    EXPECT_NO_THROW(holder.BuscarCertificado());

    NFeFixtureOptions options;
    options.withProtocol = false;
    std::string xml = MakeSignedNFe(options).xml;
    holder.AssinarXml(xml);
    EXPECT_NO_THROW(VerificaAssinaturaXml(xml, "xmlns:na='http://www.w3.org/2000/09/xmldsig#'"));
    // Finding the token's certificate inside the signed XML shows that it was this certificate
    // that signed.
    EXPECT_NE(xml.find(SoftHsmTokens::Get().Certificate().certificateBase64), std::string::npos);
}

// Both tokens number their key 01: the signer tells them apart by their provider names.
TEST_F(SmartCardTest, TheSignerFindsAKeyOnItsOwnToken) {
    TvlxXMLExtension holder;
    holder.SetTipoCertificado(ckSmartCard);
    StringList list;
    holder.ListarCertificados(&list);
    // These lines stay unsorted, in the module's slot order, so they give the position the signer
    // should find.
    const std::vector<std::string> lines = list.Lines();
    for (const TestCertificate* certificate :
         {&SoftHsmTokens::Get().Certificate(), &SoftHsmTokens::Get().SecondCertificate()}) {
        SCOPED_TRACE(SubjectOf(*certificate));
        holder.GetNomeCertificado().SetText(SubjectOf(*certificate));
        EXPECT_EQ(holder.GetHashCertificado(), "01");
        TvlxXmlSigner signer;
        signer.SetCurrentStore(kSmartCardStore);
        signer.SetProviderName(holder.GetProviderName());
        signer.SetRSAKey(holder.GetHashCertificado());
        const auto position = std::find(lines.begin(), lines.end(), SubjectOf(*certificate));
        // The index is one-based: a certificate in the second listed line gives 2.
        EXPECT_EQ(signer.FindCertificateIndex(), position - lines.begin() + 1);
    }
}

}  // namespace
}  // namespace trevolan::testing
