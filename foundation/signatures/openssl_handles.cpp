/*
 * The same OpenSSL helpers, every call made through the Crypto() table, so the first use of any of
 * them loads libcrypto and may raise EvlxDependencyException. Besides shared ownership, memory
 * BIOs and the error queue, it encodes a certificate as DER and bytes as base 64.
 */
#include "foundation/signatures/openssl_handles.h"

#include <climits>

namespace trevolan {

X509Ptr ShareX509(X509* certificate) {
    if (certificate != nullptr) Crypto().x509UpRef(certificate);
    return X509Ptr(certificate);
}

EvpPkeyPtr ShareEvpPkey(EVP_PKEY* key) {
    if (key != nullptr) Crypto().evpPkeyUpRef(key);
    return EvpPkeyPtr(key);
}

BioPtr MemoryBio(std::string_view bytes) {
    const int size =
        bytes.size() > static_cast<std::size_t>(INT_MAX) ? INT_MAX : static_cast<int>(bytes.size());
    // The BIO points into the caller's bytes without copying them.
    return BioPtr(Crypto().bioNewMemBuf(bytes.data(), size));
}

std::string BioBytes(BIO* bio) {
    char* data = nullptr;
    // BIO_get_mem_data
    const long size = Crypto().bioCtrl(bio, BIO_CTRL_INFO, 0, &data);
    return size > 0 ? std::string(data, static_cast<std::size_t>(size)) : std::string();
}

std::string CertificateDer(X509* certificate) {
    // A null output pointer makes i2d_X509 only report the encoded length; the second call writes
    // into der and advances cursor past what it wrote.
    const int size = Crypto().i2dX509(certificate, nullptr);
    if (size <= 0) return {};
    std::string der(static_cast<std::size_t>(size), '\0');
    auto* cursor = reinterpret_cast<unsigned char*>(der.data());
    Crypto().i2dX509(certificate, &cursor);
    return der;
}

std::string Base64(std::string_view bytes) {
    // Four characters per 3-byte group, rounded up, plus one for the terminating NUL
    // EVP_EncodeBlock writes: 5 bytes give 4 * ((5 + 2) / 3) + 1 = 9, of which 8 are text.
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = Crypto().evpEncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                               reinterpret_cast<const unsigned char*>(bytes.data()),
                                               static_cast<int>(bytes.size()));
    // The length returned excludes the NUL, so resizing drops it.
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

std::string TakeOpenSslErrors() {
    std::string text;
    // ERR_get_error removes each code as it reads it, so the loop ends with the queue empty and
    // later failures are not blamed on these.
    for (unsigned long code = Crypto().errGetError(); code != 0; code = Crypto().errGetError()) {
        char buffer[256];
        Crypto().errErrorStringN(code, buffer, sizeof buffer);
        if (!text.empty()) text += "; ";
        text += buffer;
    }
    return text;
}

}  // namespace trevolan
