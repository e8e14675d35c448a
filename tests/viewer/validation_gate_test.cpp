/*
 * Tests the check that decides whether a text is a signed note, the tpImp read from the ide block,
 * and how loading reacts to refused, re-encoded and unreadable files. The check looks for the NFe,
 * infNFe and Signature start tags written exactly as expected, so XML with the same meaning but
 * another quoting, a prefix or another attribute order is refused.
 */
#include <gtest/gtest.h>

#include <string>

#include "dm_actions_test_support.h"
#include "platform/text.h"

namespace trevolan::testing {
namespace {

using ValidationGateTest = DmActionsTest;

TEST_F(ValidationGateTest, OnlyTheExactStartTagsOfASignedNoteAreAccepted) {
    // The three start tags exactly as the check expects them; each case below changes one of them
    // or leaves one out.
    const std::string nfe = "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">";
    const std::string infNFe = "<infNFe Id=\"NFe1\" versao=\"2.00\">";
    const std::string signature = "<Signature xmlns=\"http://www.w3.org/2000/09/xmldsig#\">";
    const struct {
        const char* name;
        std::string text;
        bool accepted;
    } cases[] = {
        {"a signed note", nfe + infNFe + "</infNFe>" + signature + "</Signature></NFe>", true},
        {"no signature", nfe + infNFe + "</infNFe></NFe>", false},
        {"no infNFe", nfe + signature + "</Signature></NFe>", false},
        {"single quotes", "<NFe xmlns='http://www.portalfiscal.inf.br/nfe'>" + infNFe + signature,
         false},
        {"a prefix", "<n:NFe xmlns:n=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + signature,
         false},
        {"another attribute first",
         "<NFe versao=\"2.00\" xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + signature,
         false},
        {"a signature of another namespace", nfe + infNFe + "<Signature xmlns=\"urn:outro\">",
         false},
        {"nothing", "", false},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        EXPECT_EQ(dm_.ValidaNfe(tested.text), tested.accepted);
    }
}

TEST_F(ValidationGateTest, TpImpGivesTheLayoutWord) {
    const struct {
        std::string text;
        const char* tpImp;
        const char* word;
    } cases[] = {
        {"<ide><tpImp>1</tpImp></ide>", "1", "Retrato"},
        {"<ide><tpImp>2</tpImp></ide>", "2", "Paisagem"},
        {"<ide></ide>", "1", "Retrato"},
        {"<ide><tpImp>3</tpImp></ide>", "3", "Paisagem"},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.text);
        // SetTypeImp reads tpImp from the text; a missing tag gives 1, and any value other than 1
        // gives Paisagem, as the case with 3 shows.
        dm_.SetTypeImp(tested.text);
        EXPECT_EQ(dm_.GetTpImp(), tested.tpImp);
        EXPECT_EQ(dm_.GetTpImpName(), tested.word);
    }
}

TEST_F(ValidationGateTest, ARefusedFileIsOneBoxAndTheSilentAbortButItsTpImpCounts) {
    // Before anything is loaded the layout word is Retrato.
    EXPECT_EQ(dm_.GetTpImpName(), "Retrato");
    const std::string refused =
        WriteFile("recusada.xml", "<NFe><infNFe><ide><tpImp>2</tpImp></ide></infNFe></NFe>");
    // The refused file shows one information box and then throws EAbort, yet its tpImp and its
    // file name are still kept by the module.
    EXPECT_THROW(dm_.loadNfe(refused, ""), EAbort);
    EXPECT_EQ(userInterface_.boxes,
              (std::vector<RecordingUserInterface::Box>{
                  {"information", "Arquivo: " + refused + " não é um arquivo válido"}}));
    EXPECT_EQ(dm_.GetTpImpName(), "Paisagem");
    EXPECT_EQ(dm_.GetXMLFileName(), refused);
}

TEST_F(ValidationGateTest, NotesAreReadByTheirByteOrderMarkOrAsUtf8) {
    NFeFixtureOptions accented;
    accented.accentedTexts = true;
    accented.withDeclaration = false;
    const std::string xml = MakeSignedNFe(accented).xml;
    const std::u16string utf16 = Utf8ToUtf16(xml);
    // The note is written as UTF-16 little-endian after its byte order mark FF FE, each code unit
    // low byte first.
    std::string utf16Bytes = "\xFF\xFE";
    for (char16_t unit : utf16) {
        utf16Bytes += static_cast<char>(unit & 0xFF);
        utf16Bytes += static_cast<char>(unit >> 8);
    }
    EXPECT_EQ(dm_.loadNfe(WriteFile("utf8.xml", xml), ""), xml);
    // Both files load to the same UTF-8 text, and the UTF-16 file's version is read as well.
    EXPECT_EQ(dm_.loadNfe(WriteFile("utf16.xml", utf16Bytes), ""), xml);
    EXPECT_EQ(dm_.GetVersao(Folder() + "utf16.xml"), "2.00");
    EXPECT_TRUE(userInterface_.boxes.empty());
}

TEST_F(ValidationGateTest, AnUnreadableFileFailsWithItsOwnError) {
    // A missing file throws the general Exception rather than EAbort and shows no box.
    EXPECT_THROW(dm_.loadNfe(Folder() + "nao-existe.xml", ""), Exception);
    EXPECT_TRUE(userInterface_.boxes.empty());
}

}  // namespace
}  // namespace trevolan::testing
