#include "nfe/mail/smtp_mailer.h"

#include <algorithm>
#include <filesystem>
#include <vector>

#include "foundation/signatures/crypto_library.h"
#include "foundation/exceptions/exceptions.h"
#include "nfe/transport/curl_handles.h"
#include "nfe/transport/https_request.h"
#include "nfe/transport/transfer_time_out.h"
#include "platform/file_io.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {

namespace {

std::string SingleLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

// Addresses separated by ";" or ",", blanks around them removed.
std::vector<std::string> SplitAddresses(const std::string& text) {
    std::vector<std::string> addresses;
    std::string current;
    for (const char c : SingleLine(text) + ";") {
        if (c != ';' && c != ',') {
            current += c;
            continue;
        }
        if (std::string address = Trim(current); !address.empty()) addresses.push_back(address);
        current.clear();
    }
    return addresses;
}

// The bare address of "Name <address>", for the envelope.
std::string EnvelopeAddress(const std::string& address) {
    const auto open = address.rfind('<');
    const auto close = address.rfind('>');
    if (open != std::string::npos && close != std::string::npos && close > open)
        return address.substr(open, close - open + 1);
    return "<" + address + ">";
}

std::string JoinAddresses(const std::vector<std::string>& addresses) {
    std::string joined;
    for (const std::string& address : addresses) joined += (joined.empty() ? "" : ", ") + address;
    return joined;
}

std::string Base64(std::string_view bytes) {
    std::string encoded(4 * ((bytes.size() + 2) / 3) + 1, '\0');
    const int length = Crypto().evpEncodeBlock(reinterpret_cast<unsigned char*>(encoded.data()),
                                       reinterpret_cast<const unsigned char*>(bytes.data()),
                                       static_cast<int>(bytes.size()));
    encoded.resize(static_cast<std::size_t>(length));
    return encoded;
}

// Non-ASCII text as UTF-8 encoded words, each short enough for a header line and cut only
// between whole characters.
std::string EncodedHeaderText(const std::string& text) {
    if (std::all_of(text.begin(), text.end(), [](char c) { return (c & 0x80) == 0; })) return text;
    std::string encoded;
    std::string chunk;
    const auto flush = [&] {
        encoded += (encoded.empty() ? "" : "\r\n ") + ("=?UTF-8?B?" + Base64(chunk) + "?=");
        chunk.clear();
    };
    for (std::size_t i = 0; i < text.size(); ++i) {
        const bool startsCharacter = (static_cast<unsigned char>(text[i]) & 0xC0) != 0x80;
        if (startsCharacter && chunk.size() >= 40) flush();
        chunk += text[i];
    }
    if (!chunk.empty()) flush();
    return encoded;
}

std::string ContentTypeOf(const std::string& fileName) {
    const std::string extension = LowerCase(std::filesystem::path(fileName).extension().string());
    if (extension == ".xml") return "application/xml";
    if (extension == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

void Check(CURLcode code) {
    if (code != CURLE_OK) throw EvlxException(Curl().easyStrerror(code));
}

}  // namespace

void SmtpMailer::Send(const std::string& aDestinatario, const std::string& aAnexos) {
    const std::vector<std::string> to = SplitAddresses(aDestinatario);
    const std::vector<std::string> copies = SplitAddresses(cc_);
    const std::vector<std::string> blindCopies = SplitAddresses(cco_);
    StringList attachments;
    attachments.SetText(aAnexos);
    for (std::size_t i = 0; i < attachments.Count(); ++i)
        if (!attachments[i].empty() && !FileExists(attachments[i]))
            throw EvlxFileNotFoundException::CreateFmt("Arquivo anexo não encontrado: %s",
                                                       {attachments[i]});

    const CurlEasyPtr request(Curl().easyInit());
    if (!request) throw EvlxException("Não foi possível iniciar o envio de e-mail.");
    CURL* const handle = request.get();

    const bool implicitTls = porta_ == 465;
    std::string url = (implicitTls ? "smtps://" : "smtp://") + SingleLine(servidorSmtp_);
    if (porta_ > 0) url += ":" + std::to_string(porta_);
    Check(Curl().easySetopt(handle, CURLOPT_URL, url.c_str()));
    Check(Curl().easySetopt(
        handle, CURLOPT_USE_SSL,
        autenticacao_ ? static_cast<long>(CURLUSESSL_ALL) : static_cast<long>(CURLUSESSL_TRY)));
    Check(Curl().easySetopt(handle, CURLOPT_SSL_VERIFYPEER, 1L));
    Check(Curl().easySetopt(handle, CURLOPT_SSL_VERIFYHOST, 2L));
    if (!cadeiaCertificados_.empty()) AddTrustedCaFile(handle, cadeiaCertificados_);
    if (autenticacao_) {
        Check(Curl().easySetopt(handle, CURLOPT_USERNAME, usuario_.c_str()));
        Check(Curl().easySetopt(handle, CURLOPT_PASSWORD, senha_.c_str()));
    }
    TimedTransfer transfer(handle);
    ApplyTransferTimeOut(handle, timeOut_);
    Check(Curl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L));

    const std::string from = EnvelopeAddress(SingleLine(remetente_));
    Check(Curl().easySetopt(handle, CURLOPT_MAIL_FROM, from.c_str()));
    CurlSlistPtr recipients;
    for (const auto* list : {&to, &copies, &blindCopies})
        for (const std::string& address : *list)
            AppendToList(recipients, EnvelopeAddress(address).c_str());
    Check(Curl().easySetopt(handle, CURLOPT_MAIL_RCPT, recipients.get()));

    CurlSlistPtr headers;
    AppendToList(headers, ("From: " + SingleLine(remetente_)).c_str());
    AppendToList(headers, ("To: " + JoinAddresses(to)).c_str());
    if (!copies.empty()) AppendToList(headers, ("Cc: " + JoinAddresses(copies)).c_str());
    AppendToList(headers, ("Subject: " + EncodedHeaderText(SingleLine(assunto_))).c_str());
    Check(Curl().easySetopt(handle, CURLOPT_HTTPHEADER, headers.get()));

    const CurlMimePtr mime(Curl().mimeInit(handle));
    curl_mimepart* text = Curl().mimeAddpart(mime.get());
    Check(Curl().mimeData(text, mensagem_.data(), mensagem_.size()));
    Check(Curl().mimeType(text, "text/plain; charset=UTF-8"));
    Check(Curl().mimeEncoder(text, "base64"));
    for (std::size_t i = 0; i < attachments.Count(); ++i) {
        if (attachments[i].empty()) continue;
        curl_mimepart* part = Curl().mimeAddpart(mime.get());
        Check(Curl().mimeFiledata(part, attachments[i].c_str()));
        Check(Curl().mimeFilename(
            part, std::filesystem::path(attachments[i]).filename().string().c_str()));
        Check(Curl().mimeType(part, ContentTypeOf(attachments[i]).c_str()));
        Check(Curl().mimeEncoder(part, "base64"));
    }
    Check(Curl().easySetopt(handle, CURLOPT_MIMEPOST, mime.get()));

    if (const CURLcode code = transfer.Perform(); code != CURLE_OK)
        throw EvlxException(transfer.FailureText(code));
}

}  // namespace trevolan
