// The converters' own files: NFeDataSets.xml, read by the TXT and TX2 converters, and the three
// dictionaries of the dictionary layout. The input's first byte picks the file and the note
// converted with it (one of the shipped examples of its layout), the rest is the file's text;
// the other files are the shipped ones.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <iterator>
#include <map>
#include <string>
#include <string_view>

#include "fuzz/convert_text.h"
#include "fuzz/fuzz_support.h"
#include "platform/file_io.h"
#include "platform/file_version_cache.h"

namespace {

using namespace trevolan;

struct ConverterFile {
    const char* name;
    TLayoutConvKind layout;
    const char* note;
};

const ConverterFile kFiles[] = {
    {"NFeDataSets.xml", TLayoutConvKind::lkTXTRec, "fuzz/corpus/conv_txt/note200.txt"},
    {"NFeDataSets.xml", TLayoutConvKind::lkTXTDataSet, "fuzz/corpus/conv_tx2/note200.tx2"},
    {"dicCabecalho.txt", TLayoutConvKind::lkTXTDic, "fuzz/corpus/conv_dic/template.txt"},
    {"dicDetalhe.txt", TLayoutConvKind::lkTXTDic, "fuzz/corpus/conv_dic/template.txt"},
    {"dicRodape.txt", TLayoutConvKind::lkTXTDic, "fuzz/corpus/conv_dic/template.txt"},
};

// A templates folder in the scratch folder holding copies of the shipped converter files.
const std::string& TemplatesFolder() {
    static const std::string folder = [] {
        const std::string made = fuzz::ScratchFolder() + "conversor/";
        std::filesystem::create_directories(made + "Conversor");
        std::filesystem::copy(fuzz::SourcePath("data/Templates/vm40/Conversor"), made + "Conversor",
                              std::filesystem::copy_options::overwrite_existing);
        return made;
    }();
    return folder;
}

// A file of the source tree, read once.
const std::string& SourceBytes(const std::string& relative) {
    static std::map<std::string, std::string> read;
    const auto [entry, added] = read.try_emplace(relative);
    if (added) entry->second = ReadFileBytes(fuzz::SourcePath(relative), kMaxDocumentFileBytes);
    return entry->second;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const std::string& templates = TemplatesFolder();
    const ConverterFile& chosen = kFiles[data[0] % std::size(kFiles)];
    const std::string file = "conversor/Conversor/" + std::string(chosen.name);
    fuzz::WriteScratchFile(file, fuzz::AsText(data + 1, size - 1));
    fuzz::ConvertText(chosen.layout, SourceBytes(chosen.note), templates);
    // The next input finds the shipped file again.
    fuzz::WriteScratchFile(file,
                           SourceBytes("data/Templates/vm40/Conversor/" + std::string(chosen.name)));
    return 0;
}
