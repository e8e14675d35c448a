/*
 * Checks, case by case, how ParsePelvorantArguments turns a list of command-line words into a help
 * flag, a file, an export folder and a layout. Each row gives the words and the four expected
 * results, and the loop below parses each row on its own.
 */
#include "exporter/pelvorant_arguments.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace trevolan {
namespace {

TEST(PelvorantArgumentsTest, FileFolderLayoutAndHelpFromTheCommandLine) {
    const struct {
        const char* name;
        std::vector<std::string> arguments;
        bool help;
        std::string file;
        std::string folder;
        std::string layout;
    } cases[] = {
        {"no arguments", {}, true, "", "", "Padrao"},
        {"-help first", {"-help", "nfe.xml"}, true, "nfe.xml", "", "Padrao"},
        {"-help later", {"nfe.xml", "-help"}, false, "nfe.xml", "", "Padrao"},
        {"upper-case extension", {"NOTA.XML"}, false, "", "", "Padrao"},
        {"the last .xml wins", {"a.xml", "b.xml"}, false, "b.xml", "", "Padrao"},
        {"options apart",
         {"nfe.xml", "-P", "saida/", "-L", "Paisagem"},
         false,
         "nfe.xml",
         "saida/",
         "Paisagem"},
        {"options joined",
         {"-Psaida/", "nfe.xml", "-LRetratoMedicamento"},
         false,
         "nfe.xml",
         "saida/",
         "RetratoMedicamento"},
        {"-P last", {"nfe.xml", "-P"}, false, "nfe.xml", "", "Padrao"},
        {"an option's value is not the file",
         {"nfe.xml", "-P", "out.xml"},
         false,
         "nfe.xml",
         "out.xml",
         "Padrao"},
        {"backslashes are separators",
         {"notas\\nfe.xml", "-P", "nfe\\"},
         false,
         "notas/nfe.xml",
         "nfe/",
         "Padrao"},
        {"anything else is ignored", {"-x", "nfe.xml", "nota.txt"}, false, "nfe.xml", "", "Padrao"},
    };
    // Every row is parsed afresh and all four fields are compared, with the row's name in the
    // trace so a failure names its case.
    for (const auto& tested : cases) {
        SCOPED_TRACE(tested.name);
        const PelvorantArguments parsed = ParsePelvorantArguments(tested.arguments);
        EXPECT_EQ(parsed.help, tested.help);
        EXPECT_EQ(parsed.file, tested.file);
        EXPECT_EQ(parsed.exportFolder, tested.folder);
        EXPECT_EQ(parsed.layout, tested.layout);
    }
}

}  // namespace
}  // namespace trevolan
