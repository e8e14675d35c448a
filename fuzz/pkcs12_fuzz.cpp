// A PKCS#12 file as an operator copies one into a folder store, read with the password its seeds
// were made with. The seeds but one carry no MAC, so whatever the input, its contents are
// decrypted and decoded bag by bag; among them a file of two key pairs and one of a pair with its
// renewal on the same key. The one with a MAC, made with the same password, reaches the check of
// the MAC.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "nfe/certificates/pkcs12_contents.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    trevolan::ReadPkcs12(std::string_view(reinterpret_cast<const char*>(data), size), "segredo");
    return 0;
}
