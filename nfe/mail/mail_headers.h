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
// The address for a header, control characters but the tab as blanks. A display name that
// ASCII allows as it is stays as given; else it goes as RFC 2047 encoded words (its quotes
// removed), words that are atoms plain where the name does not fit in one encoded word.
std::string HeaderAddress(const std::string& address);

// Whole header fields, "Name: value", ready to send. Control characters but the tab become
// blanks; lines are folded at blanks to 78 characters where a blank allows and never pass 998
// (short of an address longer than that, which no mail server would take anyway).
// The addresses as HeaderAddress gives them, separated by ", ".
std::string AddressHeader(const std::string& name, const std::vector<std::string>& addresses);
// Unstructured text: words outside ASCII, longer than a line or looking like encoded words go
// as UTF-8 encoded words, which start and end at word boundaries where the word fits in one;
// a longer word is cut between characters. Blanks at both ends are dropped.
std::string TextHeader(const std::string& name, const std::string& text);

// "Content-Disposition: attachment; filename=..." for the file's base name: outside ASCII an
// RFC 2231 filename*= and after it an ASCII filename= for readers that know no RFC 2231.
std::string AttachmentDisposition(const std::string& fileName);

// "Tue, 15 Dec 2026 09:30:00 -0300": RFC 5322 date and time with the local offset.
std::string MailDate(std::chrono::system_clock::time_point moment);
// "<random.time@domain>" on the domain of the sender's address, unique per call.
std::string NewMessageId(const std::string& senderAddress);

}  // namespace trevolan
