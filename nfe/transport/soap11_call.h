#pragma once

#include <string>

#include "nfe/transport/https_request.h"

namespace trevolan {

// One document/literal SOAP 1.1 call of a manual-3.0 service: the operation element in the
// service namespace carries the header and the message as two string elements, nfeCabecMsg and
// nfeDadosMsg, and the answer is the text of the operation's Result element.
struct Soap11Call {
    static constexpr const char* kUserAgent = "Trevolan NF-e";

    std::string Url;
    std::string Namespace;
    std::string Operation;
    std::string Header;
    std::string Message;
    TOnGetValidCertificate OnPrepare;
};

// The unescaped text of <Operation>Result. A SOAP fault raises the base Exception with its
// faultstring, another status of 300 or more with "<reason> (<status>)", a failed transfer with
// the transfer's message.
std::string CallSoap11(const Soap11Call& call);

}  // namespace trevolan
