#include "nfe/mail/mail_headers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <mutex>
#include <random>

#include "foundation/signatures/openssl_handles.h"
#include "foundation/text/accents.h"
#include "platform/text.h"

namespace trevolan {
namespace {

bool IsAscii(const std::string& text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

bool StartsCharacter(char c) { return (static_cast<unsigned char>(c) & 0xC0) != 0x80; }

// Where the "<address>" part starts: the last "<" outside double quotes; npos when there is none.
std::size_t AngleAddressStart(const std::string& address) {
    std::size_t start = std::string::npos;
    bool quoted = false;
    for (std::size_t i = 0; i < address.size(); ++i) {
        if (quoted && address[i] == '\\')
            ++i;
        else if (address[i] == '"')
            quoted = !quoted;
        else if (!quoted && address[i] == '<')
            start = i;
    }
    return start;
}

// The text of a quoted string without its quotes and escapes; other text as it is.
std::string Unquoted(const std::string& text) {
    if (text.size() < 2 || text.front() != '"' || text.back() != '"') return text;
    std::string plain;
    for (std::size_t i = 1; i + 1 < text.size(); ++i) {
        if (text[i] == '\\' && i + 2 < text.size()) ++i;
        plain += text[i];
    }
    return plain;
}

// RFC 2231 value characters: letters, digits and the few marks that need no escape.
bool IsAttributeCharacter(unsigned char c) {
    return std::isalnum(c) != 0 ||
           std::string_view("!#$&+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

std::string PercentEncoded(const std::string& text) {
    static const char digits[] = "0123456789ABCDEF";
    std::string encoded;
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (IsAttributeCharacter(byte)) {
            encoded += c;
        } else {
            encoded += '%';
            encoded += digits[byte >> 4];
            encoded += digits[byte & 0x0F];
        }
    }
    return encoded;
}

// The name with accents dropped and every other character outside printable ASCII, and the
// quote and backslash, as "_".
std::string AsciiFileName(const std::string& name) {
    std::string ascii;
    for (const char c : RemoveAcentos(name)) {
        const auto byte = static_cast<unsigned char>(c);
        if (!StartsCharacter(c)) continue;
        ascii += (byte < 0x20 || byte >= 0x7F || c == '"' || c == '\\') ? '_' : c;
    }
    return ascii;
}

}  // namespace

std::vector<std::string> SplitAddressList(const std::string& text) {
    std::vector<std::string> addresses;
    std::string current;
    bool quoted = false;
    bool inAngles = false;
    const auto finish = [&] {
        if (std::string address = Trim(current); !address.empty()) addresses.push_back(address);
        current.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (!quoted && !inAngles && (c == ',' || c == ';')) {
            finish();
            continue;
        }
        current += c;
        if (quoted && c == '\\' && i + 1 < text.size())
            current += text[++i];
        else if (c == '"' && !inAngles)
            quoted = !quoted;
        else if (!quoted && c == '<')
            inAngles = true;
        else if (!quoted && c == '>')
            inAngles = false;
    }
    finish();
    return addresses;
}

std::string EnvelopeAddress(const std::string& address) {
    const std::size_t open = AngleAddressStart(address);
    const std::size_t close = address.find('>', open == std::string::npos ? 0 : open);
    if (open != std::string::npos && close != std::string::npos)
        return address.substr(open, close - open + 1);
    return "<" + Trim(address) + ">";
}

std::string HeaderAddress(const std::string& address) {
    const std::size_t open = AngleAddressStart(address);
    if (open == std::string::npos) return address;
    const std::string displayName = Trim(address.substr(0, open));
    if (IsAscii(displayName)) return address;
    return EncodedHeaderText(Unquoted(displayName)) + " " + address.substr(open);
}

std::string EncodedHeaderText(const std::string& text) {
    if (IsAscii(text)) return text;
    // Each encoded word stays within a header line and is cut only between whole characters.
    std::string encoded;
    std::string chunk;
    const auto flush = [&] {
        encoded += (encoded.empty() ? "" : "\r\n ") + ("=?UTF-8?B?" + Base64(chunk) + "?=");
        chunk.clear();
    };
    for (const char c : text) {
        if (StartsCharacter(c) && chunk.size() >= 40) flush();
        chunk += c;
    }
    if (!chunk.empty()) flush();
    return encoded;
}

std::string AttachmentDisposition(const std::string& fileName) {
    const std::string name = std::filesystem::path(fileName).filename().string();
    const std::string asciiName = "filename=\"" + AsciiFileName(name) + "\"";
    if (IsAscii(name)) return "Content-Disposition: attachment; " + asciiName;
    // The encoded name comes first: readers that know both forms take the first one.
    return "Content-Disposition: attachment;\r\n filename*=UTF-8''" + PercentEncoded(name) +
           ";\r\n " + asciiName;
}

std::string MailDate(std::chrono::system_clock::time_point moment) {
    static const char* const days[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static const char* const months[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                         "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const std::time_t time = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&time, &local);
    const long offsetMinutes = local.tm_gmtoff / 60;
    const long absoluteOffset = offsetMinutes < 0 ? -offsetMinutes : offsetMinutes;
    char text[64];
    std::snprintf(text, sizeof text, "%s, %d %s %04d %02d:%02d:%02d %c%02ld%02ld",
                  days[local.tm_wday], local.tm_mday, months[local.tm_mon], local.tm_year + 1900,
                  local.tm_hour, local.tm_min, local.tm_sec, offsetMinutes < 0 ? '-' : '+',
                  absoluteOffset / 60, absoluteOffset % 60);
    return text;
}

std::string NewMessageId(const std::string& senderAddress) {
    const std::string bare = EnvelopeAddress(senderAddress);
    const std::size_t at = bare.rfind('@');
    std::string domain = at == std::string::npos ? "" : bare.substr(at + 1, bare.size() - at - 2);
    if (domain.empty()) domain = "localhost";
    static std::mutex mutex;
    static std::random_device source;
    std::uniform_int_distribution<unsigned long long> random;
    unsigned long long first = 0;
    unsigned long long second = 0;
    {
        std::lock_guard lock(mutex);
        first = random(source);
        second = random(source);
    }
    const auto milliseconds = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  std::chrono::system_clock::now().time_since_epoch())
                                  .count();
    char text[64];
    std::snprintf(text, sizeof text, "%016llx%016llx.%lld", first, second,
                  static_cast<long long>(milliseconds));
    return "<" + std::string(text) + "@" + domain + ">";
}

}  // namespace trevolan
