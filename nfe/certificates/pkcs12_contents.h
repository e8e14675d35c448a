#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "foundation/signatures/openssl_handles.h"

namespace trevolan {

// What a PKCS#12 file gave when opened with a password.
struct Pkcs12Contents {
    enum Outcome { Opened, WrongPassword, Unusable } outcome = Unusable;
    // The attributes of a bag that other programs read: the name they show for it (a friendly
    // name, as the file holds it: UTF-16 big-endian) and the local key id that ties a key to its
    // certificates; empty when the bag has none.
    struct BagNames {
        std::string friendlyName;
        std::string localKeyId;
    };
    struct Entry {
        X509Ptr certificate;
        EvpPkeyPtr privateKey;  // null when the file holds no key for the certificate
        BagNames certificateNames;
        BagNames keyNames;  // of the key's bag
        // Another entry of the same certificate, key and names.
        Entry Shared() const;
    };
    // Every certificate of the file with the key of the file that matches its public key (a
    // key issued more than one certificate, a renewal on the same key, pairs with each), and
    // every end-entity certificate (one that is not a certification authority) whose key the
    // file lacks, each certificate once; in the order they became valid (notBefore, then
    // notAfter), so that of two certificates of one subject the one valid later, then longer,
    // comes last.
    std::vector<Entry> entries;
    // The certification authorities of the file's chains that hold no key of the file, as
    // entries without a key.
    std::vector<Entry> authorities;
    std::string failure;  // why it did not open, for the operator to read
};

// Opens the bytes of a PKCS#12 file in memory; its key is never written anywhere. An empty
// password also opens a file made without one. A password that the file's MAC refuses is a
// wrong password; a file whose MAC accepts the password but whose contents cannot be decrypted
// or decoded is unusable, with the reason (the algorithm, when OpenSSL does not offer it).
// Files in the legacy format (RC2 and 3DES, or an MD4 MAC) are checked and decrypted through
// OpenSSL's legacy provider, in a library context of their own, so the process's default
// context stays as it was.
Pkcs12Contents ReadPkcs12(std::string_view bytes, const std::string& password);

// A PKCS#12 file of the entries and authorities of contents, in the format "openssl pkcs12
// -export" writes by default (certificates in a safe encrypted with AES-256, keys shrouded with
// AES-256, a SHA-256 MAC), under the password. Each bag keeps its friendly name and local key id;
// each key is written once, and one whose id ties it to none of the certificates written is tied
// anew to the first of them, by its SHA-1 thumbprint as openssl ties them. Raises Exception when
// OpenSSL cannot make it.
std::string WritePkcs12(const Pkcs12Contents& contents, const std::string& password);

}  // namespace trevolan
