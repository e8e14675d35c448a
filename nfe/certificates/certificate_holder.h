#pragma once

#include <curl/curl.h>

#include <chrono>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "foundation/files/notifying_string_list.h"
#include "foundation/signatures/openssl_handles.h"
#include "nfe/certificates/certificate_store.h"
#include "platform/ini_file.h"

namespace trevolan {

// The kinds of certificate; the ordinal is the store location, so ckFile is the current user's
// store.
enum TCertificadoKind { ckMemory, ckLocalMachine, ckFile, ckActiveDiretory, ckSmartCard };

// Asked for a certificate name when none is set; the handler fills CertificateName.
using TOnCheckCertificateEvent = std::function<void(std::string& CertificateName)>;

// Selects the signing certificate of the NF-e component: finds it by subject name in the store
// of its kind, keeps its key's container and provider names and its base 64 text, unlocks its
// key with the PIN, checks its validity, lists and removes certificates, presents it as the
// client certificate of requests, and reads and writes its keys of the configuration file.
//
// The subject name is the Windows-style text of FormatCertificateName. Setting the text of
// NomeCertificado, in any way, loads the named certificate. The PIN, the proxy password and the
// keys never appear in messages or logs.
class TvlxCertificateHolder {
public:
    TvlxCertificateHolder();
    virtual ~TvlxCertificateHolder();
    TvlxCertificateHolder(const TvlxCertificateHolder&) = delete;
    TvlxCertificateHolder& operator=(const TvlxCertificateHolder&) = delete;

    virtual bool GetConexaoSegura() const;
    virtual void SetConexaoSegura(bool value);
    virtual const TOnCheckCertificateEvent& GetOnCheckCertificate() const;
    virtual void SetOnCheckCertificate(TOnCheckCertificateEvent value);
    virtual TvlxCertString& GetNomeCertificado();
    virtual IniFile* GetConfigINI() const;
    virtual std::string GetSectionINI() const;
    virtual std::string GetProxy() const;
    virtual std::string GetSenha() const;
    virtual TCertificadoKind GetTipoCertificado() const;
    virtual std::string GetUsuario() const;
    // Runs when the text of NomeCertificado is set: loads the named certificate.
    virtual void AtualizarCertificado(const std::string& aText);
    // Copies the lines and loads the named certificate.
    virtual void SetNomeCertificado(const StringList& value);
    virtual void SetProxy(std::string value);
    virtual void SetSenha(std::string value);
    virtual void SetUsuario(std::string value);
    // The file of ConfigINI, "" when none is set.
    virtual std::string GetNomeArquivoConfig() const;
    // Not owned: the caller keeps the object alive while it is set.
    virtual void SetConfigINI(IniFile* value);
    virtual void SetSectionINI(std::string value);
    virtual void SaveConfig(const std::string& aConfigFile);
    virtual void LoadConfig(const std::string& aConfigFile);
    // The number of lines of NomeCertificado; EvlxCheckParams when there are none.
    virtual int CheckNomeCertificado();
    virtual void CarregarCertificado();
    // Sets the kind and the store location.
    virtual void SetTipoCertificado(TCertificadoKind value);
    // Finds the named certificate again and refuses it when it has expired.
    virtual void BuscarCertificado();
    // Presents the loaded certificate and its key as the TLS client certificate of the request.
    // False when that fails and ConexaoSegura is off; EvlxCertificateException when it is on.
    virtual bool AtribuirCertificadoConexao(CURL* aRequest);
    // Removes every certificate of the store with the subject name; true when one went.
    virtual bool RemoverCertificado(const std::string& CertificateName);
    // Appends the subject of every certificate of the store, "[ERROR] " before those without a
    // usable key; the list is not cleared.
    virtual void ListarCertificados(StringList* aList);
    // The end of validity of the named certificate, expired or not.
    virtual std::chrono::system_clock::time_point GetVencimentoCertificado();

    // Unlocks with PinCode the key of the certificate the last load chose, when its common name
    // is the name's: the PIN step of keys other than those of PKCS#12 files.
    void AplicarPinCode();
    // Keeps the base 64 text without tabs, CR, LF and blanks.
    void DefinirCertData(const std::string& aText);

    const std::string& GetPinCode() const { return fPinCode; }
    // Refuses (EvlxCertificateException, nothing stored) a PIN with characters that the
    // configuration file's scrambler cannot keep, as a changed PIN could lock the card. A PIN
    // set is presented by the next load to the certificate it chooses; LoadConfig presents the
    // configuration's own PINCODE, never the PIN held before it.
    void SetPinCode(const std::string& value);

    int GetCurrentStore() const { return fCurrentStore; }
    const std::string& GetHashCertificado() const { return fHashCertificado; }
    const std::string& GetProviderName() const { return fProviderName; }
    const std::string& GetCertData() const { return fCertData; }
    // The loaded certificate, null when none is.
    X509* GetCertificate() const { return FCertificate.get(); }

private:
    // A certificate of a store: where a PIN went, and what a load chose.
    struct CertificateAddress {
        int location = 0;
        std::string providerName;
        std::string containerName;
        bool operator==(const CertificateAddress&) const = default;
    };

    // The PIN step of AplicarPinCode up to the token's answer: raises EvlxException for the
    // failures before the PIN reaches the key, else returns what the key's store answered.
    unsigned long PresentPinCode(CertificateStore& store);
    // The walk shared by BuscarCertificado and GetVencimentoCertificado.
    std::chrono::system_clock::time_point SearchCertificate(bool refuseExpired);
    // The store of the current location, kept between loads.
    CertificateStore& HeldStore();
    void TakeCertificate(const StoredCertificate& certificate);
    std::string TrimmedName() const;

    X509Ptr FCertificate;
    // The certificate presented to TLS peers: the last one loaded or found.
    X509Ptr FContexto;
    EvpPkeyPtr FContextoKey;
    // What the TLS set-up of a request reads; lives as long as the holder.
    std::pair<X509*, EVP_PKEY*> clientPair_{nullptr, nullptr};
    std::unique_ptr<CertificateStore> FStore;
    std::string FProxy;
    std::string FUsuario;
    std::string FSenha;
    bool FConexaoSegura = true;
    TCertificadoKind FTipoCertificado = ckFile;
    std::string fProviderName;
    std::string fHashCertificado;
    TvlxCertString fNomeCertificado;
    TOnCheckCertificateEvent fOnCheckCertificate;
    int fCurrentStore = kCurrentUserStore;
    std::string fSectionINI;
    IniFile* fConfigINI = nullptr;
    std::string fPinCode;
    std::string fCertData;
    // While LoadConfig sets the name: the configuration's PIN, the password the load opens and
    // checks PKCS#12 files with; null otherwise, when PinCode is.
    const std::string* configurationPin_ = nullptr;
    // The certificate the last load chose, which the PIN step unlocks.
    std::optional<CertificateAddress> loaded_;
    // The certificate PinCode was last presented to; none since it was set. A PIN goes to
    // another certificate only when set again: a device of one company never gets the PIN of
    // another, which could lock it. After a refusal it names no certificate (kRefusedPin).
    std::optional<CertificateAddress> pinPresentedTo_;
    static inline const CertificateAddress kRefusedPin{-1, {}, {}};
};

// The end of validity as the messages write it: "dd/mm/yyyy hh:nn:ss" in local time, the time
// left out at midnight.
std::string FormatDateTime(std::chrono::system_clock::time_point moment);

}  // namespace trevolan
