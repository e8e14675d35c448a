/*
 * Builds the table of libcrypto entry points at run time instead of linking them. Load opens
 * libcrypto.so.3 through SystemLibrary and resolves each call by its exported name into the member
 * of the matching type; Crypto keeps the result in a function-local static, so the library is
 * opened once per process and every helper reaches OpenSSL through that one table. A missing
 * library or export raises EvlxDependencyException from the first Crypto call, not at program
 * start.
 */
#include "foundation/signatures/crypto_library.h"

#include "foundation/exceptions/exceptions.h"
#include "platform/system_library.h"

namespace trevolan {

namespace {

// Fills every member of CryptoLibrary; an exported name that cannot be found raises the exception
// type given to SystemLibrary, so a half-filled table is never returned.
CryptoLibrary Load() {
    // The soname fixes the OpenSSL 3 ABI, which the _ex calls and OSSL_LIB_CTX below need.
    const SystemLibrary<EvlxDependencyException> library("libcrypto.so.3", "de criptografia");
    // Value-initialised, so each pointer starts null before it is resolved.
    CryptoLibrary crypto{};
    // Resolve writes into the member passed by reference; the member's type, taken from the
    // header's declaration, sets the signature the pointer is called with.
    library.Resolve("CRYPTO_free", crypto.cryptoFree);
    library.Resolve("ERR_get_error", crypto.errGetError);
    library.Resolve("ERR_peek_last_error", crypto.errPeekLastError);
    library.Resolve("ERR_clear_error", crypto.errClearError);
    library.Resolve("ERR_error_string_n", crypto.errErrorStringN);
    // BIO_ctrl stands in for the BIO_get_mem_data macro, whose expansion would call the linked
    // symbol instead of this table.
    library.Resolve("BIO_new", crypto.bioNew);
    library.Resolve("BIO_s_mem", crypto.bioSMem);
    library.Resolve("BIO_new_mem_buf", crypto.bioNewMemBuf);
    library.Resolve("BIO_ctrl", crypto.bioCtrl);
    library.Resolve("BIO_free", crypto.bioFree);
    library.Resolve("BN_dup", crypto.bnDup);
    library.Resolve("ASN1_STRING_to_UTF8", crypto.asn1StringToUtf8);
    library.Resolve("ASN1_TIME_to_tm", crypto.asn1TimeToTm);
    library.Resolve("OBJ_obj2nid", crypto.objObj2nid);
    library.Resolve("OBJ_obj2txt", crypto.objObj2txt);
    library.Resolve("EVP_EncodeBlock", crypto.evpEncodeBlock);
    library.Resolve("EVP_sha1", crypto.evpSha1);
    library.Resolve("EVP_aes_256_cbc", crypto.evpAes256Cbc);
    library.Resolve("EVP_PKEY_up_ref", crypto.evpPkeyUpRef);
    library.Resolve("EVP_PKEY_free", crypto.evpPkeyFree);
    library.Resolve("EVP_PKEY_get_base_id", crypto.evpPkeyGetBaseId);
    // The deprecated RSA calls are still exported by OpenSSL 3 under these names; only their
    // member types are written by hand.
    library.Resolve("EVP_PKEY_get1_RSA", crypto.evpPkeyGet1Rsa);
    library.Resolve("RSA_get0_key", crypto.rsaGet0Key);
    library.Resolve("RSA_set0_key", crypto.rsaSet0Key);
    library.Resolve("RSA_free", crypto.rsaFree);
    library.Resolve("X509_up_ref", crypto.x509UpRef);
    library.Resolve("X509_free", crypto.x509Free);
    library.Resolve("X509_digest", crypto.x509Digest);
    library.Resolve("X509_get0_notBefore", crypto.x509Get0NotBefore);
    library.Resolve("X509_get0_notAfter", crypto.x509Get0NotAfter);
    library.Resolve("ASN1_TIME_compare", crypto.asn1TimeCompare);
    library.Resolve("X509_cmp", crypto.x509Cmp);
    library.Resolve("X509_get_subject_name", crypto.x509GetSubjectName);
    library.Resolve("X509_NAME_entry_count", crypto.x509NameEntryCount);
    library.Resolve("X509_NAME_get_entry", crypto.x509NameGetEntry);
    library.Resolve("X509_NAME_get_index_by_NID", crypto.x509NameGetIndexByNid);
    library.Resolve("X509_NAME_ENTRY_set", crypto.x509NameEntrySet);
    library.Resolve("X509_NAME_ENTRY_get_object", crypto.x509NameEntryGetObject);
    library.Resolve("X509_NAME_ENTRY_get_data", crypto.x509NameEntryGetData);
    library.Resolve("i2d_X509", crypto.i2dX509);
    library.Resolve("PEM_read_bio_X509", crypto.pemReadBioX509);
    library.Resolve("PEM_write_bio_X509", crypto.pemWriteBioX509);
    library.Resolve("PEM_read_bio_PrivateKey", crypto.pemReadBioPrivateKey);
    library.Resolve("PEM_write_bio_PKCS8PrivateKey", crypto.pemWriteBioPkcs8PrivateKey);
    library.Resolve("d2i_PKCS12_bio", crypto.d2iPkcs12Bio);
    // The _ex forms take a library context, so PKCS#12 reading and key decoding run under the
    // caller's OSSL_LIB_CTX and the providers loaded into it.
    library.Resolve("PKCS12_init_ex", crypto.pkcs12InitEx);
    library.Resolve("PKCS12_free", crypto.pkcs12Free);
    library.Resolve("OSSL_LIB_CTX_new", crypto.osslLibCtxNew);
    library.Resolve("OSSL_LIB_CTX_free", crypto.osslLibCtxFree);
    library.Resolve("OSSL_PROVIDER_load", crypto.osslProviderLoad);
    // Stacks are walked through these untyped entries, since the typed sk_ helpers in the headers
    // are inline wrappers that name these symbols directly.
    library.Resolve("OPENSSL_sk_num", crypto.opensslSkNum);
    library.Resolve("OPENSSL_sk_value", crypto.opensslSkValue);
    library.Resolve("OPENSSL_sk_pop_free", crypto.opensslSkPopFree);
    library.Resolve("ASN1_TYPE_unpack_sequence", crypto.asn1TypeUnpackSequence);
    // PBE2PARAM_it and PKCS12_SAFEBAGS_it are resolved as calls like the rest; the item table is
    // what they return.
    library.Resolve("PBE2PARAM_it", crypto.pbe2paramIt);
    library.Resolve("PBE2PARAM_free", crypto.pbe2paramFree);
    library.Resolve("PKCS7_free", crypto.pkcs7Free);
    library.Resolve("PKCS12_mac_present", crypto.pkcs12MacPresent);
    library.Resolve("PKCS12_verify_mac", crypto.pkcs12VerifyMac);
    library.Resolve("PKCS12_unpack_authsafes", crypto.pkcs12UnpackAuthsafes);
    library.Resolve("PKCS12_unpack_p7data", crypto.pkcs12UnpackP7data);
    library.Resolve("PKCS12_item_decrypt_d2i_ex", crypto.pkcs12ItemDecryptD2iEx);
    library.Resolve("PKCS12_SAFEBAGS_it", crypto.pkcs12SafebagsIt);
    library.Resolve("PKCS12_SAFEBAG_free", crypto.pkcs12SafebagFree);
    library.Resolve("PKCS12_SAFEBAG_get_nid", crypto.pkcs12SafebagGetNid);
    library.Resolve("PKCS12_SAFEBAG_get_bag_nid", crypto.pkcs12SafebagGetBagNid);
    library.Resolve("PKCS12_SAFEBAG_get0_safes", crypto.pkcs12SafebagGet0Safes);
    library.Resolve("PKCS12_SAFEBAG_get0_p8inf", crypto.pkcs12SafebagGet0P8inf);
    library.Resolve("PKCS12_SAFEBAG_get0_pkcs8", crypto.pkcs12SafebagGet0Pkcs8);
    library.Resolve("PKCS12_SAFEBAG_get1_cert", crypto.pkcs12SafebagGet1Cert);
    library.Resolve("PKCS12_decrypt_skey_ex", crypto.pkcs12DecryptSkeyEx);
    library.Resolve("PKCS12_SAFEBAG_get0_attr", crypto.pkcs12SafebagGet0Attr);
    library.Resolve("ASN1_STRING_get0_data", crypto.asn1StringGet0Data);
    library.Resolve("ASN1_STRING_length", crypto.asn1StringLength);
    library.Resolve("PKCS8_PRIV_KEY_INFO_free", crypto.pkcs8PrivKeyInfoFree);
    library.Resolve("EVP_PKCS82PKEY_ex", crypto.evpPkcs82PkeyEx);
    library.Resolve("X509_SIG_get0", crypto.x509SigGet0);
    library.Resolve("X509_check_private_key", crypto.x509CheckPrivateKey);
    library.Resolve("X509_check_ca", crypto.x509CheckCa);
    library.Resolve("EVP_sha256", crypto.evpSha256);
    // These calls build a new PKCS#12 file: bags, local key ids and friendly names first, then the
    // safes, and last the MAC, computed over the finished content.
    library.Resolve("PKCS12_add_cert", crypto.pkcs12AddCert);
    library.Resolve("PKCS12_add_key", crypto.pkcs12AddKey);
    library.Resolve("PKCS12_add_localkeyid", crypto.pkcs12AddLocalkeyid);
    library.Resolve("PKCS12_add_friendlyname_uni", crypto.pkcs12AddFriendlynameUni);
    library.Resolve("PKCS12_add_safe", crypto.pkcs12AddSafe);
    library.Resolve("PKCS12_add_safes", crypto.pkcs12AddSafes);
    library.Resolve("PKCS12_set_mac", crypto.pkcs12SetMac);
    library.Resolve("i2d_PKCS12_bio", crypto.i2dPkcs12Bio);
    // HMAC, RAND_bytes and CRYPTO_memcmp together give the keyed PIN digest: a random process key,
    // the digest under it, and a comparison whose time does not depend on where the bytes differ.
    library.Resolve("HMAC", crypto.hmac);
    library.Resolve("RAND_bytes", crypto.randBytes);
    library.Resolve("CRYPTO_memcmp", crypto.cryptoMemcmp);
    // Returned by value and copied into the static in Crypto; the table holds only function
    // pointers.
    return crypto;
}

}  // namespace

// The static's initialisation is thread-safe and runs once; if Load throws, the static stays
// uninitialised and the next call tries again.
const CryptoLibrary& Crypto() {
    static const CryptoLibrary crypto = Load();
    return crypto;
}

}  // namespace trevolan
