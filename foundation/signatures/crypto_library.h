#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/crypto.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/pkcs7.h>
#include <openssl/provider.h>
#include <openssl/rand.h>
#include <openssl/stack.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace trevolan {

// The libcrypto calls the certificate stores, the signer and the mailer make, taken from
// libcrypto the first time one is made: a program that only exports DANFEs neither links nor
// maps it. The OpenSSL headers stay for their types, constants and inline helpers.
struct CryptoLibrary {
    decltype(&::CRYPTO_free) cryptoFree;
    decltype(&::ERR_get_error) errGetError;
    decltype(&::ERR_peek_last_error) errPeekLastError;
    decltype(&::ERR_clear_error) errClearError;
    decltype(&::ERR_error_string_n) errErrorStringN;
    decltype(&::BIO_new) bioNew;
    decltype(&::BIO_s_mem) bioSMem;
    decltype(&::BIO_new_mem_buf) bioNewMemBuf;
    decltype(&::BIO_ctrl) bioCtrl;
    decltype(&::BIO_free) bioFree;
    decltype(&::BN_dup) bnDup;
    decltype(&::ASN1_STRING_to_UTF8) asn1StringToUtf8;
    decltype(&::ASN1_TIME_to_tm) asn1TimeToTm;
    decltype(&::OBJ_obj2nid) objObj2nid;
    decltype(&::OBJ_obj2txt) objObj2txt;
    decltype(&::EVP_EncodeBlock) evpEncodeBlock;
    decltype(&::EVP_sha1) evpSha1;
    decltype(&::EVP_aes_256_cbc) evpAes256Cbc;
    decltype(&::EVP_PKEY_up_ref) evpPkeyUpRef;
    decltype(&::EVP_PKEY_free) evpPkeyFree;
    decltype(&::EVP_PKEY_get_base_id) evpPkeyGetBaseId;
    // The RSA calls are deprecated in OpenSSL 3, so their types are written out rather than
    // taken from the declarations, which would warn in every file that includes this one.
    RSA* (*evpPkeyGet1Rsa)(EVP_PKEY* key);
    void (*rsaGet0Key)(const RSA* rsa, const BIGNUM** n, const BIGNUM** e, const BIGNUM** d);
    int (*rsaSet0Key)(RSA* rsa, BIGNUM* n, BIGNUM* e, BIGNUM* d);
    void (*rsaFree)(RSA* rsa);
    decltype(&::X509_up_ref) x509UpRef;
    decltype(&::X509_free) x509Free;
    decltype(&::X509_digest) x509Digest;
    decltype(&::X509_get0_notBefore) x509Get0NotBefore;
    decltype(&::X509_get0_notAfter) x509Get0NotAfter;
    decltype(&::ASN1_TIME_compare) asn1TimeCompare;
    decltype(&::X509_cmp) x509Cmp;
    decltype(&::X509_get_subject_name) x509GetSubjectName;
    decltype(&::X509_NAME_entry_count) x509NameEntryCount;
    decltype(&::X509_NAME_get_entry) x509NameGetEntry;
    decltype(&::X509_NAME_get_index_by_NID) x509NameGetIndexByNid;
    decltype(&::X509_NAME_ENTRY_set) x509NameEntrySet;
    decltype(&::X509_NAME_ENTRY_get_object) x509NameEntryGetObject;
    decltype(&::X509_NAME_ENTRY_get_data) x509NameEntryGetData;
    decltype(&::i2d_X509) i2dX509;
    decltype(&::PEM_read_bio_X509) pemReadBioX509;
    decltype(&::PEM_write_bio_X509) pemWriteBioX509;
    decltype(&::PEM_read_bio_PrivateKey) pemReadBioPrivateKey;
    decltype(&::PEM_write_bio_PKCS8PrivateKey) pemWriteBioPkcs8PrivateKey;
    decltype(&::d2i_PKCS12_bio) d2iPkcs12Bio;
    decltype(&::PKCS12_init_ex) pkcs12InitEx;
    decltype(&::PKCS12_free) pkcs12Free;
    // Reading a PKCS#12 file bag by bag, in a library context of the caller's.
    decltype(&::OSSL_LIB_CTX_new) osslLibCtxNew;
    decltype(&::OSSL_LIB_CTX_free) osslLibCtxFree;
    decltype(&::OSSL_PROVIDER_load) osslProviderLoad;
    decltype(&::OPENSSL_sk_num) opensslSkNum;
    decltype(&::OPENSSL_sk_value) opensslSkValue;
    decltype(&::OPENSSL_sk_pop_free) opensslSkPopFree;
    decltype(&::ASN1_TYPE_unpack_sequence) asn1TypeUnpackSequence;
    decltype(&::PBE2PARAM_it) pbe2paramIt;
    decltype(&::PBE2PARAM_free) pbe2paramFree;
    decltype(&::PKCS7_free) pkcs7Free;
    decltype(&::PKCS12_mac_present) pkcs12MacPresent;
    decltype(&::PKCS12_verify_mac) pkcs12VerifyMac;
    decltype(&::PKCS12_unpack_authsafes) pkcs12UnpackAuthsafes;
    decltype(&::PKCS12_unpack_p7data) pkcs12UnpackP7data;
    decltype(&::PKCS12_item_decrypt_d2i_ex) pkcs12ItemDecryptD2iEx;
    decltype(&::PKCS12_SAFEBAGS_it) pkcs12SafebagsIt;
    decltype(&::PKCS12_SAFEBAG_free) pkcs12SafebagFree;
    decltype(&::PKCS12_SAFEBAG_get_nid) pkcs12SafebagGetNid;
    decltype(&::PKCS12_SAFEBAG_get_bag_nid) pkcs12SafebagGetBagNid;
    decltype(&::PKCS12_SAFEBAG_get0_safes) pkcs12SafebagGet0Safes;
    decltype(&::PKCS12_SAFEBAG_get0_p8inf) pkcs12SafebagGet0P8inf;
    decltype(&::PKCS12_SAFEBAG_get0_pkcs8) pkcs12SafebagGet0Pkcs8;
    decltype(&::PKCS12_SAFEBAG_get1_cert) pkcs12SafebagGet1Cert;
    decltype(&::PKCS12_decrypt_skey_ex) pkcs12DecryptSkeyEx;
    decltype(&::PKCS12_SAFEBAG_get0_attr) pkcs12SafebagGet0Attr;
    decltype(&::ASN1_STRING_get0_data) asn1StringGet0Data;
    decltype(&::ASN1_STRING_length) asn1StringLength;
    decltype(&::PKCS8_PRIV_KEY_INFO_free) pkcs8PrivKeyInfoFree;
    decltype(&::EVP_PKCS82PKEY_ex) evpPkcs82PkeyEx;
    decltype(&::X509_SIG_get0) x509SigGet0;
    decltype(&::X509_check_private_key) x509CheckPrivateKey;
    decltype(&::X509_check_ca) x509CheckCa;
    // Writing a PKCS#12 file again after a certificate was removed from it.
    decltype(&::EVP_sha256) evpSha256;
    decltype(&::PKCS12_add_cert) pkcs12AddCert;
    decltype(&::PKCS12_add_key) pkcs12AddKey;
    decltype(&::PKCS12_add_localkeyid) pkcs12AddLocalkeyid;
    decltype(&::PKCS12_add_friendlyname_uni) pkcs12AddFriendlynameUni;
    decltype(&::PKCS12_add_safe) pkcs12AddSafe;
    decltype(&::PKCS12_add_safes) pkcs12AddSafes;
    decltype(&::PKCS12_set_mac) pkcs12SetMac;
    decltype(&::i2d_PKCS12_bio) i2dPkcs12Bio;
    // A keyed digest of a token's PIN, under a key of the process, told from another in
    // constant time.
    decltype(&::HMAC) hmac;
    decltype(&::RAND_bytes) randBytes;
    decltype(&::CRYPTO_memcmp) cryptoMemcmp;
};

// Loads libcrypto once per process; raises EvlxDependencyException when it is missing or lacks a
// call.
const CryptoLibrary& Crypto();

}  // namespace trevolan
