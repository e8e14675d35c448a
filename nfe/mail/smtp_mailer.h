#pragma once

#include <string>

#include "nfe/mail/mailer.h"

namespace trevolan {

// Sends one message through an SMTP server with libcurl: the text as UTF-8 plain text, each
// attachment under its base name with a content type by extension. The recipients, copies and
// blind copies all receive it; blind copies appear in no header. Every message carries a Date
// and a Message-ID on the sender's domain, and its headers stay ASCII (mail_headers.h).
//
// With Autenticacao the login goes only over TLS (STARTTLS, or TLS from the start on port 465):
// a server that offers no TLS is refused before anything is sent. Without it TLS is used when
// the server offers it. The server certificate is always verified. Line breaks are removed from
// header values, so no value can add headers of its own.
class SmtpMailer : public IvlxMailerX {
public:
    void SetServidorSmtp(const std::string& value) override { servidorSmtp_ = value; }
    void SetUsuario(const std::string& value) override { usuario_ = value; }
    void SetSenha(const std::string& value) override { senha_ = value; }
    void SetAssunto(const std::string& value) override { assunto_ = value; }
    void SetMensagem(const std::string& value) override { mensagem_ = value; }
    void SetCCo(const std::string& value) override { cco_ = value; }
    void SetCC(const std::string& value) override { cc_ = value; }
    void SetEmailRemetente(const std::string& value) override { remetente_ = value; }
    void SetAutenticacao(bool value) override { autenticacao_ = value; }
    void SetPorta(int value) override { porta_ = value; }
    void SetTimeOut(int value) override { timeOut_ = value; }
    void SetCadeiaCertificados(const std::string& value) override { cadeiaCertificados_ = value; }
    void Send(const std::string& aDestinatario, const std::string& aAnexos) override;

private:
    std::string servidorSmtp_;
    std::string usuario_;
    std::string senha_;
    std::string assunto_;
    std::string mensagem_;
    std::string cco_;
    std::string cc_;
    std::string remetente_;
    bool autenticacao_ = false;
    int porta_ = 0;
    int timeOut_ = 30000;
    std::string cadeiaCertificados_;
};

}  // namespace trevolan
