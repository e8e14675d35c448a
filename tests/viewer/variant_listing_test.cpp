/*
 * Tests the list of template variants built from the version folder's .rtm names, in which each
 * name appears once, Normal comes first and the rest follow in name order. It also tests the error
 * box that a missing folder gives.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "dm_actions_test_support.h"

namespace trevolan::testing {
namespace {

using VariantListingTest = DmActionsTest;

TEST_F(VariantListingTest, ListsEachVariantOnceInNameOrder) {
    for (const char* name :
         {"Retrato.rtm", "Paisagem.rtm", "RetratoXyzw.rtm", "RETRATOCCe.RTM", "PaisagemCCe.rtm",
          "Retratoorma.rtm", "RetratoPaisagem.rtm", "leiame.txt", "Abc.rtm"}) {
        WriteFile(std::string("Templates/vm30/Danfe/") + name, "");
    }
    // A folder carrying a template's name is not a file and is not listed.
    std::filesystem::create_directories(Folder() + "Templates/vm30/Danfe/RetratoPasta.rtm");
    // "orma" is inside "Normal", an empty remainder inside anything: neither is listed.
    EXPECT_EQ(dm_.ListFilesRTM(""), "Normal\r\nAbc\r\nCCe\r\nXyzw");
    EXPECT_TRUE(userInterface_.boxes.empty());

    // The version folder follows the file last loaded.
    WriteFile("Templates/vm40/Danfe/RetratoMedicamento.rtm", "");
    // After the note is loaded the listing reads vm40, and Normal still comes first.
    dm_.loadNfe(WriteNote("nota.xml", {}), "");
    EXPECT_EQ(dm_.ListFilesRTM(""), "Normal\r\nMedicamento");
}

TEST_F(VariantListingTest, AMissingFolderIsOneErrorBoxThenTheSilentAbort) {
    // The missing vm30 folder gives one error box and then EAbort.
    EXPECT_THROW(dm_.ListFilesRTM(""), EAbort);
    EXPECT_EQ(
        userInterface_.boxes,
        (std::vector<RecordingUserInterface::Box>{
            {"error", "Diretório RTM não econtrado: " + Folder() + "Templates/vm30/Danfe/"}}));
}

}  // namespace
}  // namespace trevolan::testing
