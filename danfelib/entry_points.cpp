#include <chrono>
#include <exception>
#include <mutex>
#include <string>
#include <string_view>

#include "danfe/nfe_danfe.h"
#include "danfelib/trevolan.h"
#include "danfelib/windows_plugin.h"
#include "platform/text.h"

namespace trevolan {

namespace {

enum class Acao { Exportar, Visualizar, Editar, Imprimir };

// One action at a time in the process: the fonts, the windows and the engine's registrations are
// shared. Reentrant, because a host's window events processed during an action may call again.
std::recursive_mutex& LibraryLock() {
    static std::recursive_mutex lock;
    return lock;
}

std::u16string& LastMessage() {
    thread_local std::u16string message;
    return message;
}

// The caller's text, copied; UTF-16 becomes the UTF-8 of the engine without loss (an unpaired
// surrogate becomes U+FFFD).
std::string FromCaller(const char16_t* text) {
    return text == nullptr ? std::string() : Utf16ToUtf8(std::u16string_view(text));
}

// One DANFE object for the one action; a failure is handed back rather than thrown, so that
// Exportar's wait still follows it.
std::exception_ptr RunAction(Acao acao, std::string parametros, std::string xml) {
    WindowsPlugin::Instance().OfferWindows();
    TvlxNFeDanfe danfe;
    danfe.SetXML(std::move(xml));
    danfe.SetParams(std::move(parametros));
    try {
        switch (acao) {
            case Acao::Exportar:
                danfe.Exportar();
                break;
            case Acao::Visualizar:
                danfe.Visualizar();
                break;
            case Acao::Editar:
                danfe.Editar();
                break;
            case Acao::Imprimir:
                danfe.Imprimir();
                break;
        }
    } catch (...) {
        return std::current_exception();
    }
    return nullptr;
}

// No exception may cross into a C caller: every failure becomes a non-zero result and a message
// kept for the calling thread.
int Perform(Acao acao, const char16_t* parametros, const char16_t* xml) noexcept {
    std::u16string& message = LastMessage();
    message.clear();
    try {
        std::exception_ptr failure;
        {
            std::lock_guard<std::recursive_mutex> lock(LibraryLock());
            failure = RunAction(acao, FromCaller(parametros), FromCaller(xml));
        }
        // Exportar waits one second after the action, also after a failure, before the failure
        // is reported. The lock is free by then, so concurrent callers overlap their waits.
        if (acao == Acao::Exportar) {
            WindowsPlugin::Instance().Wait(std::chrono::milliseconds(1000));
        }
        if (failure) {
            std::rethrow_exception(failure);
        }
        return 0;
    } catch (const std::exception& failure) {
        message = Utf8ToUtf16(failure.what());
    } catch (...) {
        message = u"Falha desconhecida na biblioteca Trevolan.";
    }
    return 1;
}

}  // namespace

}  // namespace trevolan

extern "C" {

int Exportar(const char16_t* parametros, const char16_t* xml) {
    return trevolan::Perform(trevolan::Acao::Exportar, parametros, xml);
}

int Visualizar(const char16_t* parametros, const char16_t* xml) {
    return trevolan::Perform(trevolan::Acao::Visualizar, parametros, xml);
}

int Editar(const char16_t* parametros, const char16_t* xml) {
    return trevolan::Perform(trevolan::Acao::Editar, parametros, xml);
}

int Imprimir(const char16_t* parametros, const char16_t* xml) {
    return trevolan::Perform(trevolan::Acao::Imprimir, parametros, xml);
}

const char16_t* UltimaMensagemErro(void) { return trevolan::LastMessage().c_str(); }

}  // extern "C"
