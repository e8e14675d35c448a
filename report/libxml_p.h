#pragma once

#include <libxml/parser.h>
#include <libxml/xmlerror.h>
#include <libxml/xmlschemas.h>
#include <libxml/xmlwriter.h>

#include <memory>
#include <string>

#include "report/report_error.h"

// libxml2 handles for the template reader and writer, and the one place its errors become
// ReportError.
namespace trevolan::report {

struct XmlDocDeleter {
    void operator()(xmlDoc* document) const { xmlFreeDoc(document); }
};
using XmlDocPtr = std::unique_ptr<xmlDoc, XmlDocDeleter>;

struct XmlParserContextDeleter {
    void operator()(xmlParserCtxt* context) const { xmlFreeParserCtxt(context); }
};
using XmlParserContextPtr = std::unique_ptr<xmlParserCtxt, XmlParserContextDeleter>;

struct XmlSchemaDeleter {
    void operator()(xmlSchema* schema) const { xmlSchemaFree(schema); }
};
using XmlSchemaPtr = std::unique_ptr<xmlSchema, XmlSchemaDeleter>;

struct XmlSchemaParserContextDeleter {
    void operator()(xmlSchemaParserCtxt* context) const { xmlSchemaFreeParserCtxt(context); }
};
using XmlSchemaParserContextPtr =
    std::unique_ptr<xmlSchemaParserCtxt, XmlSchemaParserContextDeleter>;

struct XmlSchemaValidContextDeleter {
    void operator()(xmlSchemaValidCtxt* context) const { xmlSchemaFreeValidCtxt(context); }
};
using XmlSchemaValidContextPtr = std::unique_ptr<xmlSchemaValidCtxt, XmlSchemaValidContextDeleter>;

struct XmlBufferDeleter {
    void operator()(xmlBuffer* buffer) const { xmlBufferFree(buffer); }
};
using XmlBufferPtr = std::unique_ptr<xmlBuffer, XmlBufferDeleter>;

struct XmlTextWriterDeleter {
    void operator()(xmlTextWriter* writer) const { xmlFreeTextWriter(writer); }
};
using XmlTextWriterPtr = std::unique_ptr<xmlTextWriter, XmlTextWriterDeleter>;

struct XmlCharDeleter {
    void operator()(xmlChar* text) const { xmlFree(text); }
};
using XmlCharPtr = std::unique_ptr<xmlChar, XmlCharDeleter>;

// libxml2's description of an error, with its line when it has one ("" for no error).
inline std::string DescribeXmlError(const xmlError* error) {
    if (error == nullptr || error->message == nullptr) {
        return "";
    }
    std::string message = error->message;
    while (!message.empty() && (message.back() == '\n' || message.back() == ' ')) {
        message.pop_back();
    }
    if (error->line > 0) {
        message += " (line " + std::to_string(error->line) + ")";
    }
    return message;
}

// Raises "<what>: <libxml2's text>" or just what when libxml2 said nothing.
[[noreturn]] inline void ThrowXmlError(const std::string& what, const xmlError* error) {
    std::string detail = DescribeXmlError(error);
    throw ReportError(detail.empty() ? what : what + ": " + detail);
}

// The writer's calls return a negative number on failure.
inline void CheckXmlWrite(int result, const std::string& what) {
    if (result < 0) {
        ThrowXmlError(what, xmlGetLastError());
    }
}

}  // namespace trevolan::report
