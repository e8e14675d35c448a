#pragma once

#include <chrono>
#include <string>
#include <vector>

namespace trevolan {

// Header text of an outgoing message, kept to ASCII: the mail goes out without SMTPUTF8, so
// receivers read only what RFC 2047 and RFC 2231 encode.

// The addresses of a list separated by "," or ";", blanks around them removed. Separators
// inside double quotes or angle brackets belong to the address: "\"Silva, João\" <j@x>" is one.
std::vector<std::string> SplitAddressList(const std::string& text);

// The bare address of "Name <address>" in angle brackets, for the envelope.
std::string EnvelopeAddress(const std::string& address);
// The address for a header: a display name outside ASCII as RFC 2047 encoded words (its
// quotes removed), everything else as given.
std::string HeaderAddress(const std::string& address);
// Text outside ASCII as UTF-8 encoded words on folded lines; ASCII text as it is.
std::string EncodedHeaderText(const std::string& text);

// "Content-Disposition: attachment; filename=..." for the file's base name: outside ASCII an
// RFC 2231 filename*= and after it an ASCII filename= for readers that know no RFC 2231.
std::string AttachmentDisposition(const std::string& fileName);

// "Tue, 15 Dec 2026 09:30:00 -0300": RFC 5322 date and time with the local offset.
std::string MailDate(std::chrono::system_clock::time_point moment);
// "<random.time@domain>" on the domain of the sender's address, unique per call.
std::string NewMessageId(const std::string& senderAddress);

}  // namespace trevolan
