// The whole DANFE export of a note, through the calls the library's Exportar makes: the note
// read into the datasets, the template loaded with the issuer's logo, the pages laid out with
// their bar codes, and the PDF written. The note's version picks the reader and its templates,
// as the console exporter does; the note's tpImp picks portrait or landscape.
#include <cairo.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "danfe/nfe_danfe.h"
#include "fuzz/fuzz_support.h"
#include "platform/exception.h"

namespace {

// A small PNG logo of the issuer, written once into the scratch folder.
std::string LogoFile() {
    static const std::string path = [] {
        std::string file = trevolan::fuzz::ScratchFolder() + "logo.png";
        cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 24, 16);
        cairo_t* cairo = cairo_create(surface);
        cairo_set_source_rgb(cairo, 0.1, 0.3, 0.6);
        cairo_paint(cairo);
        cairo_destroy(cairo);
        cairo_surface_write_to_png(surface, file.c_str());
        cairo_surface_destroy(surface);
        return file;
    }();
    return path;
}

std::string Parameters(std::string_view note) {
    const bool layout40 = note.find("versao=\"4.00\"") != std::string_view::npos;
    const std::string templates = trevolan::fuzz::SourcePath(
        layout40 ? "data/Templates/vm40/Danfe/" : "data/Templates/vm30/Danfe/");
    return std::string("VersaoManual=") + (layout40 ? "4.0" : "3.0") +
           "\r\nImprimirVolume=1\r\nLineDelimiter=;\r\nModeloRetrato=" + templates +
           "Retrato.rtm\r\nModeloPaisagem=" + templates +
           "Paisagem.rtm\r\nLogotipoEmitente=" + LogoFile() +
           "\r\nSalvarComo=" + trevolan::fuzz::ScratchFolder() + "danfe.pdf\r\n";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    const std::string_view note = fuzz::AsText(data, size);
    fuzz::Attempt([&] {
        TvlxNFeDanfe danfe;
        danfe.SetXML(std::string(note));
        danfe.SetParams(Parameters(note));
        danfe.Exportar();
    });
    return 0;
}
