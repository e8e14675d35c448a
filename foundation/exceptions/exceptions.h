#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

#include "platform/exception.h"
#include "platform/format.h"

namespace trevolan {

// Root of the NF-e library's failures. An object whose log file is set appends one line to it
// when it is constructed (not when it is copied or thrown), whether or not it is ever raised.
// Only the EvlxNFeException branch sets the log file: it is the exception log of the program.
//
// Two construction forms, as the log tells them apart by their spacing:
//   throw EvlxCheckParams("message");                               // plain message
//   throw EvlxNFeReportException::CreateFmt("Arquivo %s.", {name});  // pattern and arguments
class EvlxException : public Exception {
public:
    explicit EvlxException(std::string message)
        : EvlxException(Origin{"EvlxException", false}, std::move(message)) {}
    static EvlxException CreateFmt(std::string_view pattern, std::initializer_list<FormatArg> args) {
        return EvlxException(Origin{"EvlxException", false}, pattern, args);
    }

    EvlxException(const EvlxException&) = default;
    EvlxException& operator=(const EvlxException&) = default;

    const char* ClassName() const noexcept override { return className_; }
    const std::string& GetLogFile() const noexcept { return logFile_; }
    // Only stores the name: an existing object never writes again.
    void SetLogFile(std::string logFile) { logFile_ = std::move(logFile); }

protected:
    // Every class passes its declared name up, and whether its branch logs.
    struct Origin {
        const char* className;
        bool logs;
    };
    EvlxException(Origin origin, std::string message);
    EvlxException(Origin origin, std::string_view pattern, std::initializer_list<FormatArg> args);

private:
    void WriteLogLine(bool formatted);

    const char* className_;
    std::string logFile_;
};

// Declares a class of the tree with both construction forms, its name and its parent.
#define TREVOLAN_EXCEPTION_CLASS(Name, Parent)                                                   \
    class Name : public Parent {                                                                 \
    public:                                                                                      \
        explicit Name(std::string message) : Parent(Origin{#Name, false}, std::move(message)) {} \
        static Name CreateFmt(std::string_view pattern, std::initializer_list<FormatArg> args) { \
            return Name(Origin{#Name, false}, pattern, args);                                    \
        }                                                                                        \
                                                                                                 \
    protected:                                                                                   \
        Name(Origin origin, std::string message) : Parent(origin, std::move(message)) {}         \
        Name(Origin origin, std::string_view pattern, std::initializer_list<FormatArg> args)     \
            : Parent(origin, pattern, args) {}                                                   \
    }

// The NF-e branch: every object made below it writes its line to the exception log.
class EvlxNFeException : public EvlxException {
public:
    explicit EvlxNFeException(std::string message)
        : EvlxNFeException(Origin{"EvlxNFeException", true}, std::move(message)) {}
    static EvlxNFeException CreateFmt(std::string_view pattern,
                                      std::initializer_list<FormatArg> args) {
        return EvlxNFeException(Origin{"EvlxNFeException", true}, pattern, args);
    }

protected:
    EvlxNFeException(Origin origin, std::string message)
        : EvlxException(Logging(origin), std::move(message)) {}
    EvlxNFeException(Origin origin, std::string_view pattern,
                     std::initializer_list<FormatArg> args)
        : EvlxException(Logging(origin), pattern, args) {}

private:
    static Origin Logging(Origin origin) { return Origin{origin.className, true}; }
};

TREVOLAN_EXCEPTION_CLASS(EvlxCheckParams, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxFileNotFoundException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxTemplateNotFoundException, EvlxFileNotFoundException);
TREVOLAN_EXCEPTION_CLASS(EvlxDirNotFoundException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxSoapException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxLogException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxRedeException, EvlxException);

TREVOLAN_EXCEPTION_CLASS(EvlxNFeConfigException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeLogException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeLogNotFoundException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeAddressException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeMaxSizeException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeCheckParams, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeXmlDestinatario, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeNotaCanceladaDestinatario, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeEnviarNotaCanceladaDestinatario, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeVersaoManualException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFEConvertDateException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeCheckTXT, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxChaveNFeException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeIDInutilizacao, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeRuleException, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeValidadeAssinatura, EvlxNFeException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeReportException, EvlxNFeException);

TREVOLAN_EXCEPTION_CLASS(EvlxDataSetException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxDataSetLoadTemplateException, EvlxDataSetException);
TREVOLAN_EXCEPTION_CLASS(EvlxDataSetFileNotFoundException, EvlxDataSetException);
TREVOLAN_EXCEPTION_CLASS(EvlxDataSetFieldNotFoundException, EvlxDataSetException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeDataSetException, EvlxDataSetException);
TREVOLAN_EXCEPTION_CLASS(EvlxNfeDataSetConfigException, EvlxNFeDataSetException);
TREVOLAN_EXCEPTION_CLASS(EvlxNFeConvTX2, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxDependencyException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxSignatureException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxCertStoreException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxCertificateException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxConfigINIException, EvlxException);
TREVOLAN_EXCEPTION_CLASS(EvlxPrintRBException, EvlxException);

}  // namespace trevolan
