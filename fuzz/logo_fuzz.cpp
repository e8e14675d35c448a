// The issuer's logo as the DANFE places it: the bytes as a ".jpg" file through the JPEG routine
// (then drawn as a surface), and as a file of any other name through the picture loader, which
// tells JPEG, PNG, BMP and GIF apart by their bytes.
#include <cstddef>
#include <cstdint>

#include "foundation/images/jpeg_loader.h"
#include "fuzz/fuzz_support.h"
#include "platform/exception.h"
#include "report/document/bitmap_surface.h"
#include "report/document/image_loader.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace trevolan;
    const std::string_view bytes = fuzz::AsText(data, size);
    ImageBuffer bitmap;
    if (LoadJpegToBitmap(fuzz::WriteScratchFile("logo.jpg", bytes), bitmap))
        report::SurfaceFromBitmap(bitmap);
    try {
        report::ImageLoader::FromFile(fuzz::WriteScratchFile("logo.img", bytes));
    } catch (const Exception&) {
    }
    return 0;
}
