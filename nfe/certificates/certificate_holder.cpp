#include "nfe/certificates/certificate_holder.h"

#include <algorithm>
#include <ctime>

#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/crypto_library.h"
#include "foundation/text/pin_scrambler.h"
#include "foundation/text/text_helpers.h"
#include "nfe/transport/curl_library.h"
#include "nfe/transport/ssl_library.h"
#include "platform/file_io.h"
#include "platform/format.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// The "Repositorio" names of the kinds, in the kinds' order.
constexpr const char* kStoreNames[] = {"MEMORY_STORE", "LOCAL_MACHINE_STORE", "CURRENT_USER_STORE",
                                       "ACTIVE_DIRECTORY_USER_STORE", "SMART_CARD_USER_STORE"};

std::chrono::system_clock::time_point NotAfter(X509* certificate) {
    std::tm utc{};
    Crypto().asn1TimeToTm(Crypto().x509Get0NotAfter(certificate), &utc);
    return std::chrono::system_clock::from_time_t(timegm(&utc));
}

// The name a smart-card provider shows for a certificate: its first common name, else
// organisational unit, organisation or e-mail address.
std::string DisplayName(X509* certificate) {
    const X509_NAME* subject = Crypto().x509GetSubjectName(certificate);
    for (const int nid : {NID_commonName, NID_organizationalUnitName, NID_organizationName,
                          NID_pkcs9_emailAddress}) {
        const int index = Crypto().x509NameGetIndexByNid(subject, nid, -1);
        if (index < 0) continue;
        unsigned char* utf8 = nullptr;
        const int length = Crypto().asn1StringToUtf8(
            &utf8, Crypto().x509NameEntryGetData(Crypto().x509NameGetEntry(subject, index)));
        if (length < 0) continue;
        std::string name(reinterpret_cast<const char*>(utf8), static_cast<std::size_t>(length));
        Crypto().cryptoFree(utf8, OPENSSL_FILE, OPENSSL_LINE);
        return name;
    }
    return {};
}

// Names the PKCS#12 files of the store that could not be opened, after a message that a
// certificate was not found: the certificate looked for may be in one of them.
std::string LockedFilesNote(const CertificateStore& store) {
    const std::vector<std::string> locked = store.LockedFiles();
    std::string note;
    for (const std::string& file : locked)
        note += (note.empty() ? "\r\nArquivos PKCS#12 que não puderam ser abertos: " : "; ") + file;
    return note;
}

// The message of a PIN that did not unlock a key; nothing when it did.
void RaiseUnlockFailure(unsigned long result) {
    switch (result) {
        case kUnlockOk:
            return;
        case kUnlockPinIncorrect:
        case kUnlockPinLenRange:
            throw EvlxCertificateException("Pin Code informado não confere.");
        case kUnlockArgumentsBad:
            throw EvlxCertificateException("Tipo de parametro Inválido (PIN)");
        default:
            throw EvlxCertificateException("CAPICOM Error: " +
                                           std::to_string(static_cast<std::int32_t>(result)));
    }
}

// A PIN the token itself refused, as a wrong one.
bool IsPinRefusal(unsigned long result) {
    return result == kUnlockPinIncorrect || result == kUnlockPinLenRange;
}

// The kind a "Repositorio" text names, matched as the configuration has always matched it.
std::optional<TCertificadoKind> KindOfStoreName(const std::string& text) {
    const std::int32_t hash = HashString(text);
    for (int kind = ckMemory; kind <= ckSmartCard; ++kind)
        if (HashString(kStoreNames[kind]) == hash) return static_cast<TCertificadoKind>(kind);
    return std::nullopt;
}

// The certificate of the subject that a walk of the store ends on, the last listed: stores list
// certificates in the order they were added, or became valid. Null when none has the subject.
const StoredCertificate* LastWithSubject(const std::vector<StoredCertificate>& certificates,
                                         const std::string& subject) {
    const auto last =
        std::find_if(certificates.rbegin(), certificates.rend(),
                     [&](const StoredCertificate& each) { return each.subjectName == subject; });
    return last != certificates.rend() ? &*last : nullptr;
}

// The certificates of the store, read again once when none has the subject looked for: a
// token may have been plugged in since the store was read.
std::vector<StoredCertificate> CertificatesFinding(CertificateStore& store,
                                                   const std::string& subject) {
    std::vector<StoredCertificate> certificates = store.Certificates();
    if (!subject.empty() && LastWithSubject(certificates, subject) == nullptr && store.ReadAgain())
        certificates = store.Certificates();
    return certificates;
}

// libcurl calls this from C: nothing may throw here, so the error queue is only emptied.
CURLcode UseClientCertificate(CURL* /*request*/, void* sslContext, void* holderKey) noexcept {
    auto* pair = static_cast<std::pair<X509*, EVP_PKEY*>*>(holderKey);
    auto* context = static_cast<SSL_CTX*>(sslContext);
    if (Ssl().useCertificate(context, pair->first) != 1 ||
        Ssl().usePrivateKey(context, pair->second) != 1) {
        Crypto().errClearError();
        return CURLE_SSL_CERTPROBLEM;
    }
    return CURLE_OK;
}

}  // namespace

std::string FormatDateTime(std::chrono::system_clock::time_point moment) {
    const std::time_t time = std::chrono::system_clock::to_time_t(moment);
    std::tm local{};
    localtime_r(&time, &local);
    char text[32];
    if (local.tm_hour == 0 && local.tm_min == 0 && local.tm_sec == 0)
        std::strftime(text, sizeof text, "%d/%m/%Y", &local);
    else
        std::strftime(text, sizeof text, "%d/%m/%Y %H:%M:%S", &local);
    return text;
}

TvlxCertificateHolder::TvlxCertificateHolder() {
    fNomeCertificado.SetOnSetText(
        [this](const std::string& aText) { AtualizarCertificado(aText); });
}

TvlxCertificateHolder::~TvlxCertificateHolder() = default;

bool TvlxCertificateHolder::GetConexaoSegura() const { return FConexaoSegura; }
void TvlxCertificateHolder::SetConexaoSegura(bool value) { FConexaoSegura = value; }
const TOnCheckCertificateEvent& TvlxCertificateHolder::GetOnCheckCertificate() const {
    return fOnCheckCertificate;
}
void TvlxCertificateHolder::SetOnCheckCertificate(TOnCheckCertificateEvent value) {
    fOnCheckCertificate = std::move(value);
}
TvlxCertString& TvlxCertificateHolder::GetNomeCertificado() { return fNomeCertificado; }
IniFile* TvlxCertificateHolder::GetConfigINI() const { return fConfigINI; }
std::string TvlxCertificateHolder::GetSectionINI() const { return fSectionINI; }
std::string TvlxCertificateHolder::GetProxy() const { return FProxy; }
std::string TvlxCertificateHolder::GetSenha() const { return FSenha; }
TCertificadoKind TvlxCertificateHolder::GetTipoCertificado() const { return FTipoCertificado; }
std::string TvlxCertificateHolder::GetUsuario() const { return FUsuario; }
void TvlxCertificateHolder::SetProxy(std::string value) { FProxy = std::move(value); }
void TvlxCertificateHolder::SetSenha(std::string value) { FSenha = std::move(value); }
void TvlxCertificateHolder::SetUsuario(std::string value) { FUsuario = std::move(value); }
void TvlxCertificateHolder::SetConfigINI(IniFile* value) { fConfigINI = value; }
void TvlxCertificateHolder::SetSectionINI(std::string value) { fSectionINI = std::move(value); }

std::string TvlxCertificateHolder::GetNomeArquivoConfig() const {
    return fConfigINI != nullptr ? fConfigINI->FileName() : std::string();
}

void TvlxCertificateHolder::AtualizarCertificado(const std::string& /*aText*/) {
    CarregarCertificado();
}

void TvlxCertificateHolder::SetNomeCertificado(const StringList& value) {
    // Copies the lines only; the list keeps its own change handler.
    static_cast<StringList&>(fNomeCertificado) = value;
    CarregarCertificado();
}

void TvlxCertificateHolder::SetTipoCertificado(TCertificadoKind value) {
    FTipoCertificado = value;
    fCurrentStore = static_cast<int>(value);
}

void TvlxCertificateHolder::SetPinCode(const std::string& value) {
    if (TvlxCriptografia::Decrypt(TvlxCriptografia::Encrypt(value)) != value)
        throw EvlxCertificateException(
            "O PIN informado contém caracteres que não podem ser gravados na configuração; use "
            "apenas letras sem acento, números e símbolos comuns.");
    fPinCode = value;
    pinPresentedTo_.reset();
}

int TvlxCertificateHolder::CheckNomeCertificado() {
    const int count = static_cast<int>(fNomeCertificado.Count());
    if (count == 0) throw EvlxCheckParams("O nome do certificado está vazio.");
    return count;
}

std::string TvlxCertificateHolder::TrimmedName() const { return Trim(fNomeCertificado.Text()); }

void TvlxCertificateHolder::DefinirCertData(const std::string& aText) {
    fCertData.clear();
    for (const char c : aText)
        if (c != '\t' && c != '\r' && c != '\n' && c != ' ') fCertData += c;
}

void TvlxCertificateHolder::TakeCertificate(const StoredCertificate& certificate) {
    fHashCertificado = certificate.containerName;
    DefinirCertData(CertificateBase64(certificate.certificate.get()));
    fProviderName = certificate.providerName;
    // TLS presents what signing uses: the client certificate follows every load and search.
    FContexto = ShareX509(certificate.certificate.get());
    FContextoKey.reset();
}

CertificateStore& TvlxCertificateHolder::HeldStore() {
    // The store is kept between loads, and opened again when the kind has changed its location.
    if (!FStore || FStore->Location() != fCurrentStore) {
        try {
            FStore = OpenCertificateStore(fCurrentStore);
        } catch (const Exception& failure) {
            FStore.reset();
            throw EvlxCertStoreException(failure.Message());
        }
    }
    return *FStore;
}

void TvlxCertificateHolder::CarregarCertificado() {
    // A load replaces what the holder held: settings that name no certificate, or one that is
    // not found, never sign or connect with the certificate of the settings loaded before.
    FCertificate.reset();
    loaded_.reset();
    fHashCertificado.clear();
    fProviderName.clear();
    fCertData.clear();
    FContexto.reset();
    FContextoKey.reset();
    CertificateStore& store = HeldStore();
    const std::string& filePassword = configurationPin_ != nullptr ? *configurationPin_ : fPinCode;
    if (!filePassword.empty()) store.OpenLockedFiles(filePassword);
    const std::string name = TrimmedName();
    const std::vector<StoredCertificate> certificates = CertificatesFinding(store, name);
    const StoredCertificate* found = LastWithSubject(certificates, name);
    if (found == nullptr) {
        if (fNomeCertificado.Text().empty()) return;
        throw EvlxCertStoreException(
            Format("O certificado: %s não foi encontrado. Talvez o nome esteja incorreto.",
                   {fNomeCertificado.Text()}) +
            LockedFilesNote(store));
    }
    FCertificate = ShareX509(found->certificate.get());
    TakeCertificate(*found);
    loaded_ = CertificateAddress{store.Location(), found->providerName, found->containerName};

    // The PIN of a PKCS#12 file is its password, checked on the file itself. Any other key (a
    // token, a key file of the store) takes PinCode only from a load of its own, never while
    // LoadConfig looks for the name, whose PIN LoadConfig presents right after; and only when
    // PinCode was presented to no other certificate since it was set.
    const bool pkcs12 = found->inPkcs12File;
    const bool presentsPinCode = !pkcs12 || configurationPin_ == nullptr;
    const bool present = pkcs12 ? !filePassword.empty()
                                : configurationPin_ == nullptr && !fPinCode.empty() &&
                                      (!pinPresentedTo_ || *pinPresentedTo_ == *loaded_);
    if (!present) return;
    try {
        const unsigned long result =
            pkcs12 ? store.Unlock(*found, filePassword) : PresentPinCode(store);
        // A PIN the token refused goes to no key until it is set again, as every wrong try
        // counts towards locking it; a failure before the PIN reached the token is no refusal.
        if (presentsPinCode)
            pinPresentedTo_ = !pkcs12 && IsPinRefusal(result) ? kRefusedPin : *loaded_;
        RaiseUnlockFailure(result);
    } catch (const Exception& failure) {
        throw EvlxCertificateException::CreateFmt("Erro ao atribuir PIN code [%s]",
                                                  {failure.Message()});
    }
}

void TvlxCertificateHolder::AplicarPinCode() {
    // The held store, whose PKCS#12 files the load has just opened: they are not decrypted again.
    CertificateStore* store = nullptr;
    try {
        store = &HeldStore();
    } catch (const Exception&) {
        throw EvlxException::CreateFmt("Erro ao tentar abrir repositório %d", {fCurrentStore});
    }
    RaiseUnlockFailure(PresentPinCode(*store));
}

unsigned long TvlxCertificateHolder::PresentPinCode(CertificateStore& store) {
    // The common name: from the fourth character (after "CN=") to the first comma.
    const std::string text = fNomeCertificado.Text();
    std::string shortName;
    if (!text.empty()) {
        const long long comma = Pos(",", text);
        if (comma == 0)
            throw EvlxException::CreateFmt(
                "Não foi possível determinar o nome curto do certificado A3: %s", {text});
        shortName = Copy(text, 4, comma - 4);
    }
    // Only the certificate the load chose, never another one of that common name: with last
    // year's and this year's token of a company plugged in, the PIN is for one of them.
    const std::vector<StoredCertificate> certificates = store.Certificates();
    const auto found = std::find_if(
        certificates.begin(), certificates.end(), [&](const StoredCertificate& certificate) {
            return loaded_ &&
                   *loaded_ == CertificateAddress{store.Location(), certificate.providerName,
                                                  certificate.containerName};
        });
    if (found == certificates.end() || DisplayName(found->certificate.get()) != shortName)
        throw EvlxException("Falha ao tentar ler propriedades do certificado");
    if (!found->hasPrivateKey)
        throw EvlxException("Não foi possível obter o contexto do Certificado");
    return store.Unlock(*found, fPinCode);
}

std::chrono::system_clock::time_point TvlxCertificateHolder::SearchCertificate(bool refuseExpired) {
    if (TrimmedName().empty() && fOnCheckCertificate) {
        std::string name;
        fOnCheckCertificate(name);
        fNomeCertificado.SetText(name);
    }
    std::unique_ptr<CertificateStore> store;
    try {
        store = OpenCertificateStore(fCurrentStore);
    } catch (const Exception& failure) {
        throw EvlxCertStoreException::CreateFmt("Erro ao abrir Certificado.\r\nStore %d [%s]",
                                                {fCurrentStore, failure.Message()});
    }
    if (!fPinCode.empty()) store->OpenLockedFiles(fPinCode);
    const std::string name = TrimmedName();
    bool found = false;
    std::chrono::system_clock::time_point validUntil{};
    try {
        // The certificate a load of the name chooses, the one that signs: an older one of the
        // subject beside it, expired or not, is not the one checked.
        const std::vector<StoredCertificate> certificates = CertificatesFinding(*store, name);
        if (const StoredCertificate* certificate = LastWithSubject(certificates, name)) {
            found = true;
            TakeCertificate(*certificate);
            validUntil = NotAfter(certificate->certificate.get());
            if (refuseExpired && std::chrono::system_clock::now() > validUntil)
                throw EvlxCertStoreException::CreateFmt("Certificado vencido em: %s",
                                                        {FormatDateTime(validUntil)});
        }
    } catch (const Exception& failure) {
        throw EvlxCertStoreException::CreateFmt("Erro ao buscar Certificado [%s] \r\n%s",
                                                {fNomeCertificado.Text(), failure.Message()});
    }
    if (!found)
        throw EvlxCertStoreException(
            Format("Certificado não encontrado \r\n%s", {fNomeCertificado.Text()}) +
            LockedFilesNote(*store));
    return validUntil;
}

void TvlxCertificateHolder::BuscarCertificado() { SearchCertificate(true); }

std::chrono::system_clock::time_point TvlxCertificateHolder::GetVencimentoCertificado() {
    return SearchCertificate(false);
}

void TvlxCertificateHolder::ListarCertificados(StringList* aList) {
    if (aList == nullptr) throw EvlxCheckParams("Parâmetro aList não foi instanciado (nil).");
    std::unique_ptr<CertificateStore> store;
    try {
        store = OpenCertificateStore(fCurrentStore);
    } catch (const Exception& failure) {
        throw EvlxCertStoreException(failure.Message());
    }
    // A token plugged in since the store was first read is listed too.
    store->ReadAgain();
    for (const StoredCertificate& certificate : store->Certificates())
        aList->Add(certificate.hasPrivateKey ? certificate.subjectName
                                             : "[ERROR] " + certificate.subjectName);
}

bool TvlxCertificateHolder::RemoverCertificado(const std::string& CertificateName) {
    std::unique_ptr<CertificateStore> store;
    try {
        store = OpenCertificateStore(fCurrentStore);
    } catch (const Exception& failure) {
        throw EvlxCertStoreException(failure.Message());
    }
    const std::string name = Trim(CertificateName);
    bool removed = false;
    for (const StoredCertificate& certificate : CertificatesFinding(*store, name))
        if (certificate.subjectName == name && store->Remove(certificate)) removed = true;
    return removed;
}

bool TvlxCertificateHolder::AtribuirCertificadoConexao(CURL* aRequest) {
    CURLcode code = CURLE_SSL_CERTPROBLEM;
    if (FContexto && !FContextoKey) {
        try {
            FContextoKey = OpenCertificateStore(fCurrentStore)
                               ->KeyPair(fProviderName, fHashCertificado)
                               .privateKey;
        } catch (const Exception&) {
            FContextoKey.reset();
        }
    }
    if (aRequest != nullptr && FContexto && FContextoKey) {
        clientPair_ = {FContexto.get(), FContextoKey.get()};
        // libssl is loaded here: a failure could not pass through libcurl from the callback.
        Ssl();
        code = Curl().easySetopt(aRequest, CURLOPT_SSL_CTX_FUNCTION, UseClientCertificate);
        if (code == CURLE_OK)
            code = Curl().easySetopt(aRequest, CURLOPT_SSL_CTX_DATA, &clientPair_);
    }
    if (code == CURLE_OK) return true;
    if (FConexaoSegura)
        throw EvlxCertificateException::CreateFmt("Erro ao certificar documento. Erro: %d",
                                                  {static_cast<int>(code)});
    return false;
}

void TvlxCertificateHolder::LoadConfig(const std::string& /*aConfigFile*/) {
    if (fConfigINI == nullptr)
        throw EvlxConfigINIException(
            "Não foi possível carregar as configurações, pois o objeto ConfigINI não foi definido "
            "corretamente.");
    const std::string fileName = GetNomeArquivoConfig();
    if (!FileExists(fileName))
        throw EvlxConfigINIException::CreateFmt(
            "Arquivo ini de configuração não foi encontrado em %s", {fileName});

    // Settings as SaveConfig writes them carry no "TipoCertificado": their certificate is looked
    // for in the store "Repositorio" names, whose kind the end of the load sets anyway.
    const std::optional<TCertificadoKind> repositorio =
        KindOfStoreName(fConfigINI->ReadString(fSectionINI, "Repositorio", "CURRENT_USER_STORE"));
    if (!fConfigINI->ValueExists(fSectionINI, "TipoCertificado") && repositorio) {
        SetTipoCertificado(*repositorio);
    } else {
        const std::string tipo = fConfigINI->ReadString(fSectionINI, "TipoCertificado", "");
        SetTipoCertificado(tipo == "SmartCard"      ? ckSmartCard
                           : tipo == "LocalMachine" ? ckLocalMachine
                                                    : ckFile);
    }
    // The configuration's PIN is the password of the store's PKCS#12 files, which must be open
    // before the name is looked for among their certificates: Windows took such a file in with
    // its password when it was imported, before any configuration named its certificate. The
    // load that setting the name runs opens and checks them with it, and presents nothing to
    // any other key: PinCode still holds the PIN of the settings loaded before, and the
    // configuration's own PIN is presented by the load that follows.
    const std::string pin =
        TvlxCriptografia::Decrypt(fConfigINI->ReadString(fSectionINI, "PINCODE", ""));
    configurationPin_ = &pin;
    try {
        fNomeCertificado.SetText(fConfigINI->ReadString(fSectionINI, "NomeCertificado", ""));
    } catch (...) {
        configurationPin_ = nullptr;
        throw;
    }
    configurationPin_ = nullptr;
    SetPinCode(pin);
    CarregarCertificado();

    const TCertificadoKind before = FTipoCertificado;
    if (repositorio) SetTipoCertificado(*repositorio);
    // The certificate comes from the store of the kind in effect, not of the kind read first,
    // and the configuration's PIN is for the certificate it names there.
    if (FTipoCertificado != before) {
        pinPresentedTo_.reset();
        CarregarCertificado();
    }
}

void TvlxCertificateHolder::SaveConfig(const std::string& /*aConfigFile*/) {
    if (fConfigINI == nullptr)
        throw EvlxConfigINIException(
            "Não foi possível salvar as configurações, pois o objeto ConfigINI não foi definido "
            "corretamente.");
    // The file holds the PIN.
    fConfigINI->SetOwnerOnly(true);
    fConfigINI->WriteString(fSectionINI, "Repositorio", kStoreNames[FTipoCertificado]);
    std::string name = fNomeCertificado.Text();
    if (const auto lineBreak = name.find("\r\n"); lineBreak != std::string::npos)
        name.erase(lineBreak, 2);
    fConfigINI->WriteString(fSectionINI, "NomeCertificado", name);
    fConfigINI->WriteString(fSectionINI, "PINCODE", TvlxCriptografia::Encrypt(fPinCode));
}

}  // namespace trevolan
