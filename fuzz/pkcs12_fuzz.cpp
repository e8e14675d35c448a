// A PKCS#12 file as an operator copies one into a folder store, read with the password its seeds
// were made with. The seeds carry no MAC, so whatever the input, its contents are decrypted and
// decoded bag by bag.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nfe/certificates/pkcs12_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trevolan::ReadPkcs12(std::string_view(reinterpret_cast<const char*>(data), size), "segredo");
    return 0;
}
