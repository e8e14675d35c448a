/*
 * Sends one message over SMTP through libcurl. Send splits the recipient lists and reads every
 * attachment into memory. It then sets up a fresh easy handle (URL, TLS, login, time-out) and the
 * envelope. It adds the top headers and a MIME body made of a base64 text part and one base64 part
 * per attachment, and runs the transfer once. The mailer's fields are read only inside Send, so
 * every setter must run before it, and any failing step raises EvlxException.
 */
#include "nfe/mail/smtp_mailer.h"

#include <chrono>
#include <cstddef>
#include <filesystem>
#include <vector>

#include "foundation/exceptions/exceptions.h"
#include "nfe/mail/mail_headers.h"
#include "nfe/transport/curl_handles.h"
#include "nfe/transport/https_request.h"
#include "nfe/transport/transfer_time_out.h"
#include "platform/file_io.h"
#include "platform/string_list.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// The largest file attached: above what mail servers take in one message.
constexpr std::size_t kMaxAttachmentBytes = std::size_t{64} * 1024 * 1024;

// Removes CR and LF rather than replacing them, so "Sub\r\nject" becomes "Subject" and no value
// can add an SMTP command or header line.
std::string SingleLine(std::string text) {
    std::erase_if(text, [](char c) { return c == '\r' || c == '\n'; });
    return text;
}

std::vector<std::string> SplitAddresses(const std::string& text) {
    return SplitAddressList(SingleLine(text));
}

std::string ContentTypeOf(const std::string& fileName) {
    const std::string extension = LowerCase(std::filesystem::path(fileName).extension().string());
    if (extension == ".xml") return "application/xml";
    if (extension == ".pdf") return "application/pdf";
    return "application/octet-stream";
}

// Turns any failing libcurl code into EvlxException with libcurl's text, so Send stops at the
// first option that fails.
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
    // Read here, without blocking and within a bound, rather than opened by the library during
    // the transfer, where a FIFO laid at the name would stop the send for good.
    std::vector<std::string> attachedBytes(attachments.Count());
    // Empty lines of aAnexos are skipped here and again when the parts are built, so
    // attachedBytes[i] always matches attachments[i].
    for (std::size_t i = 0; i < attachments.Count(); ++i) {
        if (attachments[i].empty()) continue;
        if (!FileExists(attachments[i]))
            throw EvlxFileNotFoundException::CreateFmt("Arquivo anexo não encontrado: %s",
                                                       {attachments[i]});
        attachedBytes[i] = ReadFileBytes(attachments[i], kMaxAttachmentBytes);
    }

    const CurlEasyPtr request(Curl().easyInit());
    if (!request) throw EvlxException("Não foi possível iniciar o envio de e-mail.");
    CURL* const handle = request.get();

    const bool implicitTls = porta_ == 465;
    std::string url = (implicitTls ? "smtps://" : "smtp://") + SingleLine(servidorSmtp_);
    // A port of 0 or less leaves the port out of the URL, so libcurl uses the scheme's default.
    if (porta_ > 0) url += ":" + std::to_string(porta_);
    Check(Curl().easySetopt(handle, CURLOPT_URL, url.c_str()));
    // With authentication, TLS is required and the send fails without it. Without authentication,
    // TLS is only tried, and plain text is accepted when the server offers none.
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
    transfer.SetTimeOut(timeOut_);
    // Keeps libcurl from using signals for its time-outs, which it needs when the call runs
    // outside the main thread.
    Check(Curl().easySetopt(handle, CURLOPT_NOSIGNAL, 1L));

    // Cleaned once and reused for MAIL FROM, the Message-ID domain and the From header, so all
    // three agree.
    const std::string sender = Trim(SingleLine(remetente_));
    const std::string from = EnvelopeAddress(sender);
    Check(Curl().easySetopt(handle, CURLOPT_MAIL_FROM, from.c_str()));
    CurlSlistPtr recipients;
    // Cc and Bcc addresses join the envelope recipients, but only To and Cc get headers, so Bcc
    // addresses appear in no header.
    for (const auto* list : {&to, &copies, &blindCopies})
        for (const std::string& address : *list)
            AppendToList(recipients, EnvelopeAddress(address).c_str());
    Check(Curl().easySetopt(handle, CURLOPT_MAIL_RCPT, recipients.get()));

    CurlSlistPtr headers;
    AppendToList(headers, ("Date: " + MailDate(std::chrono::system_clock::now())).c_str());
    AppendToList(headers, ("Message-ID: " + NewMessageId(sender)).c_str());
    AppendToList(headers, AddressHeader("From", {sender}).c_str());
    AppendToList(headers, AddressHeader("To", to).c_str());
    // To is written even when empty; Cc only when there are copies.
    if (!copies.empty()) AppendToList(headers, AddressHeader("Cc", copies).c_str());
    AppendToList(headers, TextHeader("Subject", SingleLine(assunto_)).c_str());
    // For SMTP, libcurl sends these lines as the message's top-level headers next to the MIME ones
    // it writes itself.
    Check(Curl().easySetopt(handle, CURLOPT_HTTPHEADER, headers.get()));

    const CurlMimePtr mime(Curl().mimeInit(handle));
    curl_mimepart* text = Curl().mimeAddpart(mime.get());
    Check(Curl().mimeData(text, mensagem_.data(), mensagem_.size()));
    Check(Curl().mimeType(text, "text/plain; charset=UTF-8"));
    // Base64 lets any UTF-8 text and long lines pass SMTP's line limits unchanged.
    Check(Curl().mimeEncoder(text, "base64"));
    for (std::size_t i = 0; i < attachments.Count(); ++i) {
        if (attachments[i].empty()) continue;
        curl_mimepart* part = Curl().mimeAddpart(mime.get());
        Check(Curl().mimeData(part, attachedBytes[i].data(), attachedBytes[i].size()));
        CurlSlistPtr partHeaders;
        AppendToList(partHeaders, AttachmentDisposition(attachments[i]).c_str());
        Check(Curl().mimeHeaders(part, partHeaders.get(), 1));
        partHeaders.release();  // the part owns it now
        Check(Curl().mimeType(part, ContentTypeOf(attachments[i]).c_str()));
        Check(Curl().mimeEncoder(part, "base64"));
    }
    Check(Curl().easySetopt(handle, CURLOPT_MIMEPOST, mime.get()));

    // The transfer runs once, and a failure is reported with the transfer's own text for the code
    // rather than through Check.
    if (const CURLcode code = transfer.Perform(); code != CURLE_OK)
        throw EvlxException(transfer.FailureText(code));
}

}  // namespace trevolan
