// The INI reader: every section and value read back, then one key written into the same file.
#include <cstddef>
#include <cstdint>

#include "fuzz/fuzz_support.h"
#include "platform/exception.h"
#include "platform/ini_file.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    IniFile ini(fuzz::WriteScratchFile("fuzz.ini", fuzz::AsText(data, size)));
    StringList sections;
    ini.ReadSections(sections);
    for (std::size_t index = 0; index < sections.Count(); ++index) {
        StringList values;
        ini.ReadSectionValues(sections[index], values);
        ini.ReadInteger(sections[index], "Versao", 0);
        ini.ReadBool(sections[index], "Ativo", false);
    }
    try {
        ini.WriteString(sections.Count() > 0 ? sections[0] : "Geral", "Versao", "2");
    } catch (const Exception&) {
    }
    return 0;
}
