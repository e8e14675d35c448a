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

// RFC 5322 asks for header lines of at most 78 characters where the text allows and forbids
// more than 998. Plain runs up to one line long fit after the blank a folded line starts
// with; longer ones are encoded, since encoded words can be cut.
constexpr std::size_t kFoldedLineLength = 78;
constexpr std::size_t kLongestPlainRun = kFoldedLineLength - 1;
// Text bytes per encoded word: 56 base 64 characters, 68 with the markers, within RFC 2047's 75
// and leaving room for the blank before it on a folded line.
constexpr std::size_t kEncodedWordBytes = 40;

bool IsAscii(std::string_view text) {
    return std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; });
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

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

// The text with every control character but the tab as a blank: C0, DEL and, written in
// UTF-8, C1. Line breaks among them, so no value can start a header of its own.
std::string BlankedControls(std::string_view text) {
    std::string blanked;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        const bool c1 = byte == 0xC2 && i + 1 < text.size() &&
                        static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                        static_cast<unsigned char>(text[i + 1]) <= 0x9F;
        if (c1) {
            blanked += ' ';
            ++i;
        } else {
            blanked += (byte < 0x20 && byte != '\t') || byte == 0x7F ? ' ' : text[i];
        }
    }
    return blanked;
}

// A run of text without blanks and the blanks before it.
struct HeaderWord {
    std::string blanks;
    std::string text;
    bool encoded = false;
};

// The words of a text, its blanks at both ends dropped.
std::vector<HeaderWord> WordsOf(std::string_view text) {
    std::vector<HeaderWord> words;
    std::size_t at = text.find_first_not_of(" \t");
    std::size_t blanksStart = at;
    while (at != std::string_view::npos) {
        const std::size_t end = std::min(text.find_first_of(" \t", at), text.size());
        words.push_back({std::string(text.substr(blanksStart, at - blanksStart)),
                         std::string(text.substr(at, end - at))});
        blanksStart = end;
        at = text.find_first_not_of(" \t", end);
    }
    return words;
}

// Outside ASCII, too long for a line (itself or the blanks before it), or read as an encoded
// word by lenient readers, which find one even inside a run.
bool MustBeEncoded(const HeaderWord& word) {
    return !IsAscii(word.text) || word.text.size() > kLongestPlainRun ||
           word.blanks.size() > kLongestPlainRun || word.text.find("=?") != std::string::npos;
}

// RFC 5322 atom characters: what a display-name word may hold outside quotes.
bool IsAtom(std::string_view word) {
    return std::all_of(word.begin(), word.end(), [](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) != 0 ||
               std::string_view("!#$%&'*+-/=?^_`{|}~").find(c) != std::string_view::npos;
    });
}

// Marks the words that go encoded: those that must be, or all of them when one must be and
// the whole text fits in one encoded word, which every reader takes alike.
template <typename Rule>
void MarkEncodedWords(std::vector<HeaderWord>& words, Rule mustBeEncoded) {
    std::size_t bytes = 0;
    bool anyEncoded = false;
    for (HeaderWord& word : words) {
        word.encoded = mustBeEncoded(word);
        anyEncoded = anyEncoded || word.encoded;
        bytes += word.blanks.size() + word.text.size();
    }
    if (anyEncoded && bytes <= kEncodedWordBytes)
        for (HeaderWord& word : words) word.encoded = true;
}

// The words as header text. Plain words go as they are. A run of encoded words goes as UTF-8
// encoded words that each hold whole words while one fits, the blanks between the words
// inside them: readers drop the blanks between encoded words. A word longer than an encoded
// word is cut between characters.
std::string HeaderText(const std::vector<HeaderWord>& words) {
    std::string text;
    std::string pending;
    const auto flush = [&] {
        if (pending.empty()) return;
        if (!text.empty() && !IsBlank(text.back())) text += ' ';
        text += "=?UTF-8?B?" + Base64(pending) + "?=";
        pending.clear();
    };
    bool previousEncoded = false;
    for (const HeaderWord& word : words) {
        if (!word.encoded) {
            flush();
            text += word.blanks + word.text;
            previousEncoded = false;
            continue;
        }
        std::string piece = word.blanks + word.text;
        if (!previousEncoded && !piece.empty() && IsBlank(piece.front())) {
            // One blank parts the encoded word from the plain text before it.
            text += piece.front();
            piece.erase(0, 1);
        }
        previousEncoded = true;
        if (pending.size() + piece.size() <= kEncodedWordBytes) {
            pending += piece;
            continue;
        }
        flush();
        if (piece.size() <= kEncodedWordBytes) {
            pending = piece;
            continue;
        }
        for (std::size_t start = 0; start < piece.size();) {
            std::size_t end = start + 1;
            while (end < piece.size() && !StartsCharacter(piece[end])) ++end;
            if (pending.size() + (end - start) > kEncodedWordBytes) flush();
            pending.append(piece, start, end - start);
            start = end;
        }
    }
    flush();
    return text;
}

// The header line folded before blanks, each line within 78 characters where a blank allows;
// the field name keeps the first word of its value beside it.
std::string Folded(std::string_view line) {
    std::string folded;
    std::size_t lineStart = 0;
    std::size_t wordsOnLine = 0;
    bool firstLine = true;
    for (std::size_t at = 0; at < line.size();) {
        const std::size_t wordStart = line.find_first_not_of(" \t", at);
        if (wordStart == std::string_view::npos) {
            folded += line.substr(at);
            break;
        }
        const std::size_t wordEnd = std::min(line.find_first_of(" \t", wordStart), line.size());
        const std::string_view piece = line.substr(at, wordEnd - at);
        const bool mayFold = wordStart > at && wordsOnLine >= (firstLine ? 2u : 1u);
        if (mayFold && folded.size() - lineStart + piece.size() > kFoldedLineLength) {
            folded += "\r\n";
            lineStart = folded.size();
            wordsOnLine = 0;
            firstLine = false;
        }
        folded += piece;
        ++wordsOnLine;
        at = wordEnd;
    }
    return folded;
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
    const std::string blanked = BlankedControls(address);
    const std::size_t open = AngleAddressStart(blanked);
    if (open == std::string::npos) return blanked;
    const std::string angleAddress = blanked.substr(open);
    const std::string displayName = Trim(blanked.substr(0, open));
    if (displayName.empty()) return angleAddress;
    std::vector<HeaderWord> words = WordsOf(displayName);
    if (std::none_of(words.begin(), words.end(), MustBeEncoded))
        return displayName + " " + angleAddress;
    // Outside quotes a display name holds atoms; the rest goes encoded.
    words = WordsOf(Unquoted(displayName));
    MarkEncodedWords(
        words, [](const HeaderWord& word) { return MustBeEncoded(word) || !IsAtom(word.text); });
    return HeaderText(words) + " " + angleAddress;
}

std::string AddressHeader(const std::string& name, const std::vector<std::string>& addresses) {
    std::string value;
    for (const std::string& address : addresses)
        value += (value.empty() ? "" : ", ") + HeaderAddress(address);
    return Folded(name + ": " + value);
}

std::string TextHeader(const std::string& name, const std::string& text) {
    std::vector<HeaderWord> words = WordsOf(BlankedControls(text));
    MarkEncodedWords(words, MustBeEncoded);
    return Folded(name + ": " + HeaderText(words));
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
