#pragma once

#include <openssl/x509.h>

#include <string>

namespace trevolan {

// A certificate name written the way the Windows certificate store writes subject names, which
// stored NomeCertificado values are compared with exactly: the most specific part first
// ("CN=..., OU=..., O=ICP-Brasil, L=..., S=SP, C=BR"), ", " between parts, the attributes of one
// multi-valued part joined with " + ", Windows short names (S for the state, E for the e-mail
// address, SERIALNUMBER, "OID.x.y" for types without one), and a value in double quotes (inner
// quotes doubled) when it is empty, has blanks at its ends or holds one of , + = " < > # ; or a
// line break.
std::string FormatCertificateName(const X509_NAME* name);

}  // namespace trevolan
