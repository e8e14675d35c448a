#pragma once

#include <memory>
#include <string>

namespace trevolan {

// A mail sender: set its properties, then send one message. Send raises EvlxException with the
// server's or the transport's message when the message does not go out.
class IvlxMailerX {
public:
    virtual ~IvlxMailerX() = default;

    virtual void SetServidorSmtp(const std::string& value) = 0;
    virtual void SetUsuario(const std::string& value) = 0;
    virtual void SetSenha(const std::string& value) = 0;
    virtual void SetAssunto(const std::string& value) = 0;
    virtual void SetMensagem(const std::string& value) = 0;
    // Addresses separated by ";" or "," outside quotes and angle brackets.
    virtual void SetCCo(const std::string& value) = 0;
    virtual void SetCC(const std::string& value) = 0;
    virtual void SetEmailRemetente(const std::string& value) = 0;
    virtual void SetAutenticacao(bool value) = 0;
    // 0 is the default port of the protocol; 465 speaks TLS from the start.
    virtual void SetPorta(int value) = 0;
    // Milliseconds: the limit of the connection, of each reply of the server (the one to the end
    // of the message included) and of the whole call, under the rule of the web services.
    virtual void SetTimeOut(int value) = 0;
    // A CA certificate file trusted besides the system's bundle; "" for the bundle alone.
    virtual void SetCadeiaCertificados(const std::string& value) = 0;
    // aDestinatario: addresses as for SetCC; aAnexos: file names, one per line.
    virtual void Send(const std::string& aDestinatario, const std::string& aAnexos) = 0;
};

// Makes the mail sender of the component: SMTP over libcurl.
class CovlxMailerX {
public:
    static std::unique_ptr<IvlxMailerX> Create();
};

}  // namespace trevolan
