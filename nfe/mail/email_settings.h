/*
 * Holds the mail settings as plain values behind virtual getters and setters, so a derived class
 * may take over any read or write. Each setter stores its argument as given, with no trimming,
 * splitting or range check: CC and CCo keep whatever list text the caller passed, and Porta or
 * TimeOut may hold zero or negative numbers.
 */
#pragma once

#include <string>

namespace trevolan {

// What the NF-e component's mail goes out with: the SMTP server and its login, the message and
// its addresses. The password is never logged or shown.
class TvlxEmailSettings {
public:
    // TimeOut starts at 30000 milliseconds; everything else empty, 0 or false.
    TvlxEmailSettings() = default;
    // Virtual so that a derived settings object deleted through a base pointer is torn down fully.
    virtual ~TvlxEmailSettings() = default;

    virtual std::string GetAssunto() const { return fAssunto; }
    virtual bool GetAutenticacao() const { return fAutenticacao; }
    virtual std::string GetCC() const { return fCC; }
    virtual std::string GetCCo() const { return fCCo; }
    virtual std::string GetEmailDestinatario() const { return fEmailDestinatario; }
    virtual std::string GetEmailRemetente() const { return fEmailRemetente; }
    virtual std::string GetMensagem() const { return fMensagem; }
    virtual int GetPorta() const { return fPorta; }
    virtual std::string GetSenha() const { return fSenha; }
    virtual std::string GetServidorSmtp() const { return fServidorSmtp; }
    virtual std::string GetUsuario() const { return fUsuario; }
    virtual int GetTimeOut() const { return fTimeOut; }
    // The string setters take their value by copy and move it in, so a caller passing a temporary
    // pays for no second copy.
    virtual void SetAssunto(std::string value) { fAssunto = std::move(value); }
    virtual void SetAutenticacao(bool value) { fAutenticacao = value; }
    virtual void SetCC(std::string value) { fCC = std::move(value); }
    virtual void SetCCo(std::string value) { fCCo = std::move(value); }
    virtual void SetEmailDestinatario(std::string value) { fEmailDestinatario = std::move(value); }
    virtual void SetEmailRemetente(std::string value) { fEmailRemetente = std::move(value); }
    virtual void SetMensagem(std::string value) { fMensagem = std::move(value); }
    virtual void SetPorta(int value) { fPorta = value; }
    virtual void SetSenha(std::string value) { fSenha = std::move(value); }
    virtual void SetServidorSmtp(std::string value) { fServidorSmtp = std::move(value); }
    virtual void SetUsuario(std::string value) { fUsuario = std::move(value); }
    virtual void SetTimeOut(int value) { fTimeOut = value; }

private:
    std::string fCC;
    std::string fCCo;
    // Kept as plain text; GetSenha returns it as a new string on each call.
    std::string fSenha;
    std::string fServidorSmtp;
    std::string fEmailRemetente;
    std::string fMensagem;
    // Stays 0 until SetPorta is called; nothing in this class maps 0 to a protocol's default port.
    int fPorta = 0;
    std::string fUsuario;
    std::string fAssunto;
    bool fAutenticacao = false;
    std::string fEmailDestinatario;
    int fTimeOut = 30000;
};

}  // namespace trevolan
