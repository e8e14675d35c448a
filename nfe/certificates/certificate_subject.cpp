/*
 * Renders an X509 name as Windows-style text. Each attribute type maps to a short name from a
 * fixed table, or else to "OID." and its dotted number. Each value is converted to UTF-8 and
 * quoted when needed. Attributes are grouped by their RDN set number and the groups are written in
 * reverse encoded order.
 */
#include "nfe/certificates/certificate_subject.h"

#include <string_view>
#include <vector>

#include "foundation/signatures/crypto_library.h"

namespace trevolan {
namespace {

struct ShortName {
    int nid;
    const char* name;
};

// Searched linearly, and types missing here fall back to their numeric OID.
constexpr ShortName kShortNames[] = {
    {NID_commonName, "CN"},
    {NID_localityName, "L"},
    {NID_organizationName, "O"},
    {NID_organizationalUnitName, "OU"},
    {NID_pkcs9_emailAddress, "E"},
    {NID_countryName, "C"},
    {NID_stateOrProvinceName, "S"},
    {NID_streetAddress, "STREET"},
    {NID_title, "T"},
    {NID_givenName, "G"},
    {NID_initials, "I"},
    {NID_surname, "SN"},
    {NID_domainComponent, "DC"},
    {NID_serialNumber, "SERIALNUMBER"},
    {NID_postalCode, "PostalCode"},
    {NID_description, "Description"},
};

std::string AttributeName(const ASN1_OBJECT* type) {
    const int nid = Crypto().objObj2nid(type);
    for (const ShortName& shortName : kShortNames)
        if (shortName.nid == nid) return shortName.name;
    char oid[128];
    // The final argument 1 asks OpenSSL for the dotted number, never a registered name.
    Crypto().objObj2txt(oid, sizeof oid, type, 1);
    return std::string("OID.") + oid;
}

std::string AttributeValue(const ASN1_STRING* data) {
    unsigned char* utf8 = nullptr;
    const int length = Crypto().asn1StringToUtf8(&utf8, data);
    // A conversion failure gives an empty value, which Quoted then writes as "".
    if (length < 0) return {};
    std::string value(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
    // The buffer was allocated by OpenSSL and must be released through it.
    Crypto().cryptoFree(utf8, OPENSSL_FILE, OPENSSL_LINE);
    return value;
}

bool NeedsQuotes(std::string_view value) {
    if (value.empty() || value.front() == ' ' || value.back() == ' ') return true;
    return value.find_first_of(",+=\"<>#;\r\n") != std::string_view::npos;
}

std::string Quoted(std::string_view value) {
    if (!NeedsQuotes(value)) return std::string(value);
    std::string text = "\"";
    for (const char c : value) {
        // Inner quotes are doubled, so a"b is written as "a""b".
        if (c == '"') text += '"';
        text += c;
    }
    return text + "\"";
}

}  // namespace

std::string FormatCertificateName(const X509_NAME* name) {
    // The attributes grouped by the part (RDN) they belong to, in encoded order.
    std::vector<std::vector<std::string>> parts;
    int currentSet = -1;
    for (int index = 0; index < Crypto().x509NameEntryCount(name); ++index) {
        const X509_NAME_ENTRY* entry = Crypto().x509NameGetEntry(name, index);
        const int set = Crypto().x509NameEntrySet(entry);
        // Consecutive entries sharing a set number form one multi-valued RDN, and a changed number
        // starts a new group.
        if (parts.empty() || set != currentSet) parts.emplace_back();
        currentSet = set;
        parts.back().push_back(AttributeName(Crypto().x509NameEntryGetObject(entry)) + "=" +
                               Quoted(AttributeValue(Crypto().x509NameEntryGetData(entry))));
    }
    std::string text;
    // Groups are walked from last to first, so encoded C=BR, O=ICP-Brasil, CN=X becomes "CN=X,
    // O=ICP-Brasil, C=BR". Attributes within a group keep their encoded order.
    for (auto part = parts.rbegin(); part != parts.rend(); ++part) {
        if (!text.empty()) text += ", ";
        for (std::size_t i = 0; i < part->size(); ++i) {
            if (i > 0) text += " + ";
            text += (*part)[i];
        }
    }
    return text;
}

}  // namespace trevolan
