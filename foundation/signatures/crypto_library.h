#pragma once

#include <openssl/asn1.h>
#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/err.h>
#include <openssl/evp.h>
#include <openssl/objects.h>
#include <openssl/pem.h>
#include <openssl/pkcs12.h>
#include <openssl/x509.h>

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
    decltype(&::X509_get0_notAfter) x509Get0NotAfter;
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
    decltype(&::PKCS12_parse) pkcs12Parse;
    decltype(&::PKCS12_free) pkcs12Free;
};

// Loads libcrypto once per process; raises EvlxDependencyException when it is missing or lacks a
// call.
const CryptoLibrary& Crypto();

}  // namespace trevolan
