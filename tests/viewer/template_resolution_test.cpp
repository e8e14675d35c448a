/*
 * Tests how the data module builds a DANFE template path from the loaded note. The version folder
 * is vm40 for a 2.00 note inside an nfeProc, and vm30 otherwise or when nothing is loaded. The
 * layout word is either Padrao, which follows the note's tpImp, or Retrato or Paisagem, which
 * force the orientation, and an optional variant is appended to the name. The file also covers the
 * missing-template box and exception, and the PDF name taken from the note's file name.
 */
#include <gtest/gtest.h>

#include <string>

#include "dm_actions_test_support.h"

namespace trevolan::testing {
namespace {

class TemplateResolutionTest : public DmActionsTest {
protected:
    // Empty files are enough here, because resolving a path only needs the template to exist.
    void SetUp() override {
        for (const char* version : {"vm30", "vm40"}) {
            for (const char* name : {"Retrato.rtm", "Paisagem.rtm", "RetratoMedicamento.rtm",
                                     "PaisagemMedicamento.rtm"}) {
                WriteFile(std::string("Templates/") + version + "/Danfe/" + name, "");
            }
        }
        // A lower-case name with an upper-case extension, for the case whose variant is written in
        // another letter case.
        WriteFile("Templates/vm40/Danfe/paisagemcce.RTM", "");
    }
};

TEST_F(TemplateResolutionTest, VersionTpImpLayoutWordAndVariantMakeThePath) {
    NFeFixtureOptions landscape;
    // A tpImp of 2 makes the Padrao word resolve to Paisagem.
    landscape.tpImp = "2";
    NFeFixtureOptions oldLayout;
    oldLayout.version = NFeLayoutVersion::V110;
    NFeFixtureOptions loneNote;
    loneNote.withProtocol = false;
    const std::string portrait200 = WriteNote("retrato200.xml", {});
    const std::string landscape200 = WriteNote("paisagem200.xml", landscape);
    const std::string note110 = WriteNote("nota110.xml", oldLayout);
    const std::string lone = WriteNote("avulsa.xml", loneNote);
    const struct {
        const char* name;
        std::string file;  // loaded first; "" loads nothing
        std::string word;
        std::string variant;
        std::string expected;  // under the program folder
    } cases[] = {
        {"nothing loaded", "", "Padrao", "", "Templates/vm30/Danfe/Retrato.rtm"},
        {"2.00 portrait", portrait200, "Padrao", "Medicamento",
         "Templates/vm40/Danfe/RetratoMedicamento.rtm"},
        {"2.00 landscape", landscape200, "Padrao", "", "Templates/vm40/Danfe/Paisagem.rtm"},
        {"landscape forced to portrait", landscape200, "Retrato", "",
         "Templates/vm40/Danfe/Retrato.rtm"},
        {"portrait forced to landscape", portrait200, "Paisagem", "Medicamento",
         "Templates/vm40/Danfe/PaisagemMedicamento.rtm"},
        {"1.10 goes to vm30", note110, "Padrao", "", "Templates/vm30/Danfe/Retrato.rtm"},
        {"no nfeProc goes to vm30", lone, "Padrao", "Medicamento",
         "Templates/vm30/Danfe/RetratoMedicamento.rtm"},
        {"a file of another letter case", landscape200, "Padrao", "CCe",
         "Templates/vm40/Danfe/paisagemcce.RTM"},
    };
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        // A fresh module for each case, so no version is left over from an earlier load.
        TDmActions dm;
        if (!tested.file.empty()) dm.loadNfe(tested.file, "");
        // Example: "2.00 portrait" loads a vm40 note with tpImp 1, so Padrao resolves to Retrato
        // and the variant makes RetratoMedicamento.rtm.
        EXPECT_EQ(dm.GetModelRTM(tested.word, tested.variant, ""), Folder() + tested.expected);
        // GetLayoutRTM takes no variant, so it is compared only where the case has none.
        if (tested.variant.empty()) {
            EXPECT_EQ(dm.GetLayoutRTM(tested.word, ""), Folder() + tested.expected);
        }
        // The base folder given is taken as it is.
        EXPECT_EQ(dm.GetModelRTM(tested.word, tested.variant, Folder()),
                  Folder() + tested.expected);
    }
    EXPECT_TRUE(userInterface_.boxes.empty());
    EXPECT_EQ(dm_.GetVersao(portrait200), "2.00");
    // GetVersao reads a file's version directly, and a file it cannot read counts as 1.10.
    EXPECT_EQ(dm_.GetVersao(Folder() + "nao-existe.xml"), "1.10");
}

TEST_F(TemplateResolutionTest, TheVersionIsThatOfTheTextLoadedNotOfTheFileAsItIsLater) {
    const std::string file = WriteNote("nota.xml", {});
    dm_.loadNfe(file, "");
    NFeFixtureOptions oldLayout;
    oldLayout.version = NFeLayoutVersion::V110;
    // The version is fixed from the text read at load time, so rewriting the file afterwards does
    // not move the path to vm30.
    WriteNote("nota.xml", oldLayout);
    EXPECT_EQ(dm_.GetLayoutRTM("Padrao", ""), Folder() + "Templates/vm40/Danfe/Retrato.rtm");
    // A file that cannot be read leaves nothing of the previous one's version.
    EXPECT_THROW(dm_.loadNfe(Folder() + "nao-existe.xml", ""), Exception);
    // After the failed load the version is that of nothing loaded, hence the vm30 folder.
    EXPECT_EQ(dm_.GetLayoutRTM("Padrao", ""), Folder() + "Templates/vm30/Danfe/Retrato.rtm");
}

TEST_F(TemplateResolutionTest, AMissingTemplateIsABoxOnTheViewerRoadAndAFailureOnTheConsoles) {
    dm_.loadNfe(WriteNote("nota.xml", {}), "");
    const std::string missing = Folder() + "Templates/vm40/Danfe/RetratoCCe.rtm";
    // The lookup shows an information box and returns an empty path; ValidaModeloRtm does the same
    // and answers false, which makes two identical boxes.
    EXPECT_EQ(dm_.GetModelRTM("Padrao", "CCe", ""), "");
    EXPECT_FALSE(dm_.ValidaModeloRtm("Padrao", "CCe", ""));
    const RecordingUserInterface::Box box{"information", "Modelo RTM não encontrado: " + missing};
    EXPECT_EQ(userInterface_.boxes, (std::vector{box, box}));

    // ValidaLayoutRtm and GetLayoutRTM throw EModelRTMNotFound instead, with a message spelled
    // without the accent, and add no box.
    EXPECT_EQ(MessageOf<EModelRTMNotFound>([&] { dm_.ValidaLayoutRtm("RetratoCCe", ""); }),
              "Modelo RTM nao encontrado: " + missing);
    // A layout word never leaves the version's template folder.
    WriteFile("Templates/fora.rtm", "");
    // The "../../fora" word would reach Templates/fora.rtm, which exists, yet the lookup reports
    // it as missing.
    EXPECT_EQ(MessageOf<EModelRTMNotFound>([&] { dm_.GetLayoutRTM("../../fora", ""); }),
              "Modelo RTM nao encontrado: " + Folder() + "Templates/vm40/Danfe/../../fora.rtm");
    EXPECT_EQ(userInterface_.boxes.size(), 2u);
}

TEST_F(TemplateResolutionTest, PdfNamesDropOnlyTheFinalExtension) {
    // Only the folder part and the last extension are dropped, and a backslash also counts as a
    // folder separator.
    EXPECT_EQ(dm_.ExtractOnlyName("/notas/nota.xml"), "nota");
    EXPECT_EQ(dm_.ExtractOnlyName("/notas/a.xmlb.xml"), "a.xmlb");
    EXPECT_EQ(dm_.ExtractOnlyName("notas\\nota.xml"), "nota");
    EXPECT_EQ(dm_.ExtractOnlyName("nota"), "nota");
}

}  // namespace
}  // namespace trevolan::testing
