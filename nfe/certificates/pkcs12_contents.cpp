#include "nfe/certificates/pkcs12_contents.h"

#include <algorithm>
#include <vector>

#include "nfe/certificates/certificate_store.h"
#include "platform/exception.h"
#include "platform/format.h"

namespace trevolan {
namespace {

// OpenSSL's default provider with its legacy one beside it, in a library context kept for
// PKCS#12 files: OpenSSL 3 offers RC2, with which older tools encrypt a file's certificates,
// only through the legacy provider, and loading it into the default context would change the
// algorithms of the host program and of libcurl. Without the legacy module files in today's
// format still open. Null (the default context) when no context can be made.
OSSL_LIB_CTX* Pkcs12LibraryContext() {
    static OSSL_LIB_CTX* const context = [] {
        OSSL_LIB_CTX* made = Crypto().osslLibCtxNew();
        // The default provider is built into libcrypto: only a want of memory stops it.
        if (made != nullptr && Crypto().osslProviderLoad(made, "default") == nullptr) {
            Crypto().osslLibCtxFree(made);
            made = nullptr;
        }
        if (made != nullptr) Crypto().osslProviderLoad(made, "legacy");
        TakeOpenSslErrors();
        return made;
    }();
    return context;
}

StackPtr OwnPkcs7Stack(STACK_OF(PKCS7) * stack) {
    return StackPtr(reinterpret_cast<OPENSSL_STACK*>(stack),
                    {reinterpret_cast<OPENSSL_sk_freefunc>(Crypto().pkcs7Free)});
}

StackPtr OwnBagStack(STACK_OF(PKCS12_SAFEBAG) * stack) {
    return StackPtr(reinterpret_cast<OPENSSL_STACK*>(stack),
                    {reinterpret_cast<OPENSSL_sk_freefunc>(Crypto().pkcs12SafebagFree)});
}

template <typename Element>
Element* StackElement(const OPENSSL_STACK* stack, int index) {
    return static_cast<Element*>(Crypto().opensslSkValue(stack, index));
}

std::string ObjectName(const ASN1_OBJECT* object) {
    char name[128];
    const int length = Crypto().objObj2txt(name, sizeof name, object, 0);
    return length > 0 && static_cast<std::size_t>(length) < sizeof name ? std::string(name, length)
                                                                        : std::string("?");
}

// The name of the cipher of an encryption algorithm: the one inside PBES2 parameters, else
// the algorithm's own (pbeWithSHA1And40BitRC2-CBC names its cipher).
std::string CipherName(const X509_ALGOR* algorithm) {
    if (Crypto().objObj2nid(algorithm->algorithm) == NID_pbes2) {
        auto* parameters = static_cast<PBE2PARAM*>(
            Crypto().asn1TypeUnpackSequence(Crypto().pbe2paramIt(), algorithm->parameter));
        if (parameters != nullptr) {
            std::string name = ObjectName(parameters->encryption->algorithm);
            Crypto().pbe2paramFree(parameters);
            return name;
        }
    }
    return ObjectName(algorithm->algorithm);
}

// Whether the error queue says an algorithm is not offered by the loaded providers; empties
// the queue.
bool TakeUnsupportedAlgorithmError() {
    bool unsupported = false;
    for (unsigned long error = Crypto().errGetError(); error != 0; error = Crypto().errGetError()) {
        const int reason = ERR_GET_REASON(error);
        unsupported = unsupported || reason == ERR_R_UNSUPPORTED ||
                      (ERR_GET_LIB(error) == ERR_LIB_EVP &&
                       (reason == EVP_R_UNSUPPORTED_CIPHER || reason == EVP_R_UNKNOWN_CIPHER ||
                        reason == EVP_R_UNKNOWN_PBE_ALGORITHM));
    }
    return unsupported;
}

// The bytes of an ASN.1 string.
std::string StringBytes(const ASN1_STRING* text) {
    return std::string(reinterpret_cast<const char*>(Crypto().asn1StringGet0Data(text)),
                       static_cast<std::size_t>(Crypto().asn1StringLength(text)));
}

// The friendly name and local key id of a bag, as the file holds them.
Pkcs12Contents::BagNames NamesOf(const PKCS12_SAFEBAG* bag) {
    Pkcs12Contents::BagNames names;
    const ASN1_TYPE* name = Crypto().pkcs12SafebagGet0Attr(bag, NID_friendlyName);
    if (name != nullptr && name->type == V_ASN1_BMPSTRING)
        names.friendlyName = StringBytes(name->value.bmpstring);
    const ASN1_TYPE* keyId = Crypto().pkcs12SafebagGet0Attr(bag, NID_localKeyID);
    if (keyId != nullptr && keyId->type == V_ASN1_OCTET_STRING)
        names.localKeyId = StringBytes(keyId->value.octet_string);
    return names;
}

// A PKCS#12 file being read with one password.
class Pkcs12Reading {
public:
    Pkcs12Reading(const std::string& password, const char* passwordOrNull, bool macChecked)
        : password_(password), pass_(passwordOrNull), macChecked_(macChecked) {}

    // Reads the file's contents; false when a part of it fails, with the reason in contents.
    bool ReadAuthenticatedSafes(PKCS12* file) {
        const StackPtr safes = OwnPkcs7Stack(Crypto().pkcs12UnpackAuthsafes(file));
        if (!safes) return Undecodable();
        for (int index = 0; index < Crypto().opensslSkNum(safes.get()); ++index) {
            PKCS7* safe = StackElement<PKCS7>(safes.get(), index);
            StackPtr bags(nullptr, {});
            switch (Crypto().objObj2nid(safe->type)) {
                case NID_pkcs7_data:
                    bags = OwnBagStack(Crypto().pkcs12UnpackP7data(safe));
                    if (!bags) return Undecodable();
                    break;
                case NID_pkcs7_encrypted: {
                    // Both parts are optional in the encoding: a crafted file may lack them.
                    if (safe->d.encrypted == nullptr ||
                        safe->d.encrypted->enc_data->enc_data == nullptr)
                        return Undecodable();
                    const X509_ALGOR* algorithm = safe->d.encrypted->enc_data->algorithm;
                    bags = OwnBagStack(
                        static_cast<STACK_OF(PKCS12_SAFEBAG)*>(Crypto().pkcs12ItemDecryptD2iEx(
                            algorithm, Crypto().pkcs12SafebagsIt(), pass_, -1,
                            safe->d.encrypted->enc_data->enc_data, 1, Pkcs12LibraryContext(),
                            nullptr)));
                    if (!bags) return Undecryptable(algorithm);
                    break;
                }
                default:
                    continue;  // contents encrypted to a public key: not for a password
            }
            if (!ReadBags(bags.get())) return false;
        }
        return true;
    }

    Pkcs12Contents TakeContents() {
        if (contents_.failure.empty()) ChooseCertificates();
        return std::move(contents_);
    }

    static std::string WrongPasswordText(const std::string& password) {
        return password.empty() ? "PIN não informado." : "Pin Code informado não confere.";
    }

private:
    bool ReadBags(const OPENSSL_STACK* bags) {
        for (int index = 0; index < Crypto().opensslSkNum(bags); ++index) {
            const auto* bag = StackElement<const PKCS12_SAFEBAG>(bags, index);
            switch (Crypto().pkcs12SafebagGetNid(bag)) {
                case NID_keyBag:
                    if (!ReadKey(Crypto().pkcs12SafebagGet0P8inf(bag), NamesOf(bag))) return false;
                    break;
                case NID_pkcs8ShroudedKeyBag:
                    if (!ReadShroudedKey(bag)) return false;
                    break;
                case NID_certBag:
                    if (Crypto().pkcs12SafebagGetBagNid(bag) != NID_x509Certificate) break;
                    if (X509Ptr certificate{Crypto().pkcs12SafebagGet1Cert(bag)})
                        certificates_.push_back(
                            {std::move(certificate), nullptr, NamesOf(bag), {}});
                    else
                        return Undecodable();
                    break;
                case NID_safeContentsBag: {
                    const auto* nested = Crypto().pkcs12SafebagGet0Safes(bag);
                    if (!ReadBags(reinterpret_cast<const OPENSSL_STACK*>(nested))) return false;
                    break;
                }
                default:
                    break;
            }
        }
        return true;
    }

    bool ReadShroudedKey(const PKCS12_SAFEBAG* bag) {
        const Pkcs8Ptr key(
            Crypto().pkcs12DecryptSkeyEx(bag, pass_, -1, Pkcs12LibraryContext(), nullptr));
        if (key) return ReadKey(key.get(), NamesOf(bag));
        const X509_ALGOR* algorithm = nullptr;
        Crypto().x509SigGet0(Crypto().pkcs12SafebagGet0Pkcs8(bag), &algorithm, nullptr);
        return Undecryptable(algorithm);
    }

    bool ReadKey(const PKCS8_PRIV_KEY_INFO* key, Pkcs12Contents::BagNames names) {
        EvpPkeyPtr privateKey(Crypto().evpPkcs82PkeyEx(key, Pkcs12LibraryContext(), nullptr));
        if (privateKey) {
            privateKeys_.push_back({std::move(privateKey), std::move(names)});
            return true;
        }
        TakeOpenSslErrors();
        return Fail(Pkcs12Contents::Unusable, "a chave privada do arquivo não pôde ser lida.");
    }

    // Pairs each certificate with the key it was issued on and keeps the end-entity
    // certificates without one and the authorities apart; a certificate the file holds twice
    // counts once.
    void ChooseCertificates() {
        for (Pkcs12Contents::Entry& read : certificates_) {
            const auto same = [&](const Pkcs12Contents::Entry& other) {
                return Crypto().x509Cmp(other.certificate.get(), read.certificate.get()) == 0;
            };
            if (std::any_of(contents_.entries.begin(), contents_.entries.end(), same) ||
                std::any_of(contents_.authorities.begin(), contents_.authorities.end(), same))
                continue;
            const auto key =
                std::find_if(privateKeys_.begin(), privateKeys_.end(), [&](const ReadKeyBag& bag) {
                    return Crypto().x509CheckPrivateKey(read.certificate.get(), bag.key.get()) == 1;
                });
            if (key != privateKeys_.end()) {
                read.privateKey = ShareEvpPkey(key->key.get());
                read.keyNames = key->names;
                contents_.entries.push_back(std::move(read));
            } else if (Crypto().x509CheckCa(read.certificate.get()) == 0) {
                contents_.entries.push_back(std::move(read));
            } else {
                contents_.authorities.push_back(std::move(read));
            }
        }
        TakeOpenSslErrors();
        if (contents_.entries.empty()) {
            Fail(Pkcs12Contents::Unusable, "o arquivo não contém um certificado.");
            return;
        }
        std::stable_sort(contents_.entries.begin(), contents_.entries.end(),
                         [](const auto& a, const auto& b) {
                             return CompareValidity(a.certificate.get(), b.certificate.get()) < 0;
                         });
        contents_.outcome = Pkcs12Contents::Opened;
    }

    bool Undecryptable(const X509_ALGOR* algorithm) {
        if (TakeUnsupportedAlgorithmError())
            return Fail(Pkcs12Contents::Unusable,
                        Format("o arquivo foi cifrado com o algoritmo %s, que não é suportado.",
                               {CipherName(algorithm)}));
        // Without a MAC, the contents are where a wrong password shows.
        if (!macChecked_) return Fail(Pkcs12Contents::WrongPassword, WrongPasswordText(password_));
        return Fail(Pkcs12Contents::Unusable,
                    "o conteúdo cifrado do arquivo não pôde ser decifrado.");
    }

    bool Undecodable() {
        TakeOpenSslErrors();
        return Fail(Pkcs12Contents::Unusable, "o conteúdo do arquivo não pôde ser decodificado.");
    }

    bool Fail(Pkcs12Contents::Outcome outcome, std::string failure) {
        contents_.outcome = outcome;
        contents_.failure = std::move(failure);
        return false;
    }

    // A key read, with the names of its bag.
    struct ReadKeyBag {
        EvpPkeyPtr key;
        Pkcs12Contents::BagNames names;
    };

    const std::string& password_;
    const char* pass_;
    bool macChecked_;
    std::vector<ReadKeyBag> privateKeys_;
    // Each certificate bag read, with its names, as an entry without a key yet.
    std::vector<Pkcs12Contents::Entry> certificates_;
    Pkcs12Contents contents_;
};

// The file decoded into an object made in the library context, whose MAC is then computed with
// the context's algorithms: a file decoded on its own checks its MAC in the default context,
// which lacks MD4.
Pkcs12Ptr DecodeInLibraryContext(std::string_view bytes) {
    BioPtr bio = MemoryBio(bytes);
    PKCS12* file = Crypto().pkcs12InitEx(NID_pkcs7_data, Pkcs12LibraryContext(), nullptr);
    if (file == nullptr) return nullptr;
    // The decoder fills the object it is given. It frees it when the bytes do not decode, but
    // leaves it to us when they cannot even be read whole (a file cut short).
    if (Crypto().d2iPkcs12Bio(bio.get(), &file) == nullptr) {
        const Pkcs12Ptr unread(file);
        return nullptr;
    }
    return Pkcs12Ptr(file);
}

// The SHA-1 thumbprint that ties a key bag to the certificate bags of its certificates.
std::string LocalKeyId(X509* certificate) {
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    Crypto().x509Digest(certificate, Crypto().evpSha1(), digest, &length);
    return std::string(reinterpret_cast<const char*>(digest), length);
}

// Gives the bag the names, as they were read.
bool AddNames(PKCS12_SAFEBAG* bag, Pkcs12Contents::BagNames names) {
    const auto bytes = [](std::string& text) {
        return reinterpret_cast<unsigned char*>(text.data());
    };
    const auto length = [](const std::string& text) { return static_cast<int>(text.size()); };
    return bag != nullptr &&
           (names.friendlyName.empty() ||
            Crypto().pkcs12AddFriendlynameUni(bag, bytes(names.friendlyName),
                                              length(names.friendlyName)) == 1) &&
           (names.localKeyId.empty() ||
            Crypto().pkcs12AddLocalkeyid(bag, bytes(names.localKeyId), length(names.localKeyId)) ==
                1);
}

// Whether a certificate written with the key carries the id.
bool TiesACertificate(const std::vector<Pkcs12Contents::Entry>& entries, EVP_PKEY* key,
                      const std::string& keyId) {
    return !keyId.empty() &&
           std::any_of(entries.begin(), entries.end(), [&](const Pkcs12Contents::Entry& entry) {
               return entry.privateKey.get() == key && entry.certificateNames.localKeyId == keyId;
           });
}

}  // namespace

Pkcs12Contents::Entry Pkcs12Contents::Entry::Shared() const {
    return {ShareX509(certificate.get()), ShareEvpPkey(privateKey.get()), certificateNames,
            keyNames};
}

std::string WritePkcs12(const Pkcs12Contents& contents, const std::string& password) {
    // The stacks are made by the first bag added to each, and owned from then on.
    STACK_OF(PKCS12_SAFEBAG)* certificateBags = nullptr;
    STACK_OF(PKCS12_SAFEBAG)* keyBags = nullptr;
    StackPtr ownCertificateBags(nullptr, {});
    StackPtr ownKeyBags(nullptr, {});
    const auto own = [&] {
        if (!ownCertificateBags && certificateBags)
            ownCertificateBags = OwnBagStack(certificateBags);
        if (!ownKeyBags && keyBags) ownKeyBags = OwnBagStack(keyBags);
    };
    bool made = true;
    std::vector<EVP_PKEY*> keysWritten;
    for (const Pkcs12Contents::Entry& entry : contents.entries) {
        Pkcs12Contents::BagNames certificateNames = entry.certificateNames;
        EVP_PKEY* key = entry.privateKey.get();
        if (key != nullptr &&
            std::find(keysWritten.begin(), keysWritten.end(), key) == keysWritten.end()) {
            keysWritten.push_back(key);
            Pkcs12Contents::BagNames keyNames = entry.keyNames;
            if (!TiesACertificate(contents.entries, key, keyNames.localKeyId)) {
                keyNames.localKeyId = LocalKeyId(entry.certificate.get());
                certificateNames.localKeyId = keyNames.localKeyId;
            }
            PKCS12_SAFEBAG* bag = Crypto().pkcs12AddKey(&keyBags, key, 0, PKCS12_DEFAULT_ITER,
                                                        NID_aes_256_cbc, password.c_str());
            own();
            made = made && AddNames(bag, keyNames);
        }
        made = made && AddNames(Crypto().pkcs12AddCert(&certificateBags, entry.certificate.get()),
                                certificateNames);
        own();
    }
    for (const Pkcs12Contents::Entry& authority : contents.authorities) {
        made =
            made && AddNames(Crypto().pkcs12AddCert(&certificateBags, authority.certificate.get()),
                             authority.certificateNames);
        own();
    }

    STACK_OF(PKCS7)* safes = nullptr;
    made = made && Crypto().pkcs12AddSafe(&safes, certificateBags, NID_aes_256_cbc,
                                          PKCS12_DEFAULT_ITER, password.c_str()) == 1;
    const StackPtr ownSafes = OwnPkcs7Stack(safes);
    made = made &&
           (keyBags == nullptr || Crypto().pkcs12AddSafe(&safes, keyBags, -1, 0, nullptr) == 1);
    const Pkcs12Ptr file(made ? Crypto().pkcs12AddSafes(safes, 0) : nullptr);
    BioPtr bytes(Crypto().bioNew(Crypto().bioSMem()));
    if (!file ||
        Crypto().pkcs12SetMac(file.get(), password.c_str(), -1, nullptr, 0, PKCS12_DEFAULT_ITER,
                              Crypto().evpSha256()) != 1 ||
        Crypto().i2dPkcs12Bio(bytes.get(), file.get()) != 1)
        throw Exception("O arquivo PKCS#12 não pôde ser gravado: " + TakeOpenSslErrors());
    return BioBytes(bytes.get());
}

Pkcs12Contents ReadPkcs12(std::string_view bytes, const std::string& password) {
    // The queue is read for the reason a part of the file did not decrypt.
    Crypto().errClearError();
    const Pkcs12Ptr file = DecodeInLibraryContext(bytes);
    Pkcs12Contents refused;
    if (!file) {
        TakeOpenSslErrors();
        refused.failure = "não é um arquivo PKCS#12.";
        return refused;
    }
    // As PKCS12_parse does: an empty password stands for none or for the empty text, whichever
    // the MAC takes.
    const bool macPresent = Crypto().pkcs12MacPresent(file.get()) == 1;
    const char* pass = password.c_str();
    bool macAccepts = true;
    if (password.empty()) {
        if (!macPresent || Crypto().pkcs12VerifyMac(file.get(), nullptr, 0) == 1)
            pass = nullptr;
        else
            macAccepts = Crypto().pkcs12VerifyMac(file.get(), "", 0) == 1;
    } else if (macPresent) {
        macAccepts = Crypto().pkcs12VerifyMac(file.get(), pass, -1) == 1;
    }
    if (!macAccepts) {
        TakeOpenSslErrors();
        refused.outcome = Pkcs12Contents::WrongPassword;
        refused.failure = Pkcs12Reading::WrongPasswordText(password);
        return refused;
    }
    Pkcs12Reading reading(password, pass, macPresent);
    reading.ReadAuthenticatedSafes(file.get());
    return reading.TakeContents();
}

}  // namespace trevolan
