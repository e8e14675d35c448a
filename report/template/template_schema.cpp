/*
 * Compiles the embedded template XSD once per process and validates parsed documents against it.
 * Schema() parses the text lazily under std::call_once and keeps the result in a function-local
 * static. This lets Prepare warm it on a worker thread, and every later Check reuses that compiled
 * schema through a fresh validation context. Check returns "" for a valid document and otherwise
 * one readable violation, which the reader reports ahead of its own build errors. Namespace gives
 * the URI the root must carry, the same one SchemaText declares as its target.
 */
#include "report/template/template_schema.h"

#include <mutex>

#include "foundation/xml/libxml_handles.h"
#include "report/text/report_error.h"

namespace trevolan::report {

namespace {

// Kept in the program rather than beside it: a host program of the shared library has a program
// folder of its own, and the template format belongs to this code, not to the installation.
constexpr const char* SchemaText = R"xsd(<?xml version="1.0" encoding="UTF-8"?>
<xs:schema xmlns:xs="http://www.w3.org/2001/XMLSchema"
           xmlns="urn:trevolan:report-template"
           targetNamespace="urn:trevolan:report-template"
           elementFormDefault="qualified">

  <xs:simpleType name="Length">
    <xs:restriction base="xs:decimal"/>
  </xs:simpleType>
  <xs:simpleType name="Size">
    <xs:restriction base="xs:decimal">
      <xs:minInclusive value="0"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="FontSize">
    <xs:restriction base="xs:decimal">
      <xs:minInclusive value="1"/>
      <xs:maxInclusive value="200"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Colour">
    <xs:restriction base="xs:string">
      <xs:pattern value="#[0-9A-Fa-f]{6}([0-9A-Fa-f]{2})?"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Name">
    <xs:restriction base="xs:string">
      <xs:minLength value="1"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Alignment">
    <xs:restriction base="xs:string">
      <xs:enumeration value="Left"/>
      <xs:enumeration value="Centre"/>
      <xs:enumeration value="Right"/>
    </xs:restriction>
  </xs:simpleType>
  <xs:simpleType name="Rotation">
    <xs:restriction base="xs:integer">
      <xs:enumeration value="0"/>
      <xs:enumeration value="90"/>
      <xs:enumeration value="180"/>
      <xs:enumeration value="270"/>
    </xs:restriction>
  </xs:simpleType>

  <xs:complexType name="PageType">
    <xs:attribute name="width" type="Size" default="210"/>
    <xs:attribute name="height" type="Size" default="297"/>
    <xs:attribute name="orientation" default="Portrait">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="Portrait"/>
          <xs:enumeration value="Landscape"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="marginLeft" type="Size" default="6.35"/>
    <xs:attribute name="marginTop" type="Size" default="6.35"/>
    <xs:attribute name="marginRight" type="Size" default="6.35"/>
    <xs:attribute name="marginBottom" type="Size" default="6.35"/>
  </xs:complexType>

  <xs:complexType name="OutputType">
    <xs:attribute name="device" default="Screen">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="Screen"/>
          <xs:enumeration value="Printer"/>
          <xs:enumeration value="PDF"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="copies" type="xs:positiveInteger" default="1"/>
    <xs:attribute name="printer" type="xs:string" default=""/>
    <xs:attribute name="printDialog" type="xs:boolean" default="true"/>
    <xs:attribute name="cancelDialog" type="xs:boolean" default="false"/>
    <xs:attribute name="pdfFile" type="xs:string" default=""/>
    <xs:attribute name="outline" type="xs:boolean" default="false"/>
    <xs:attribute name="outlinePageTitle" type="xs:string"/>
    <xs:attribute name="previewMaximized" type="xs:boolean" default="true"/>
  </xs:complexType>

  <xs:attributeGroup name="Placement">
    <xs:attribute name="name" type="Name" use="required"/>
    <xs:attribute name="left" type="Length" default="0"/>
    <xs:attribute name="top" type="Length" default="0"/>
    <xs:attribute name="width" type="Size" default="0"/>
    <xs:attribute name="height" type="Size" default="0"/>
    <xs:attribute name="shiftRelativeTo" type="xs:string"/>
  </xs:attributeGroup>

  <xs:attributeGroup name="TextLook">
    <xs:attribute name="font" type="Name" default="Arial"/>
    <xs:attribute name="size" type="FontSize" default="10"/>
    <xs:attribute name="bold" type="xs:boolean" default="false"/>
    <xs:attribute name="italic" type="xs:boolean" default="false"/>
    <xs:attribute name="colour" type="Colour" default="#000000"/>
    <xs:attribute name="background" type="Colour"/>
    <xs:attribute name="align" type="Alignment" default="Left"/>
    <xs:attribute name="wrap" type="xs:boolean"/>
    <xs:attribute name="clip" type="xs:boolean" default="true"/>
    <xs:attribute name="rotation" type="Rotation" default="0"/>
  </xs:attributeGroup>

  <xs:attributeGroup name="DataSource">
    <xs:attribute name="pipeline" type="xs:string"/>
    <xs:attribute name="field" type="xs:string"/>
  </xs:attributeGroup>

  <xs:complexType name="LabelType">
    <xs:attributeGroup ref="Placement"/>
    <xs:attributeGroup ref="TextLook"/>
    <xs:attribute name="text" type="xs:string" default=""/>
  </xs:complexType>

  <xs:complexType name="DataTextType">
    <xs:sequence>
      <xs:element name="Mask" type="xs:string" minOccurs="0" maxOccurs="unbounded"/>
    </xs:sequence>
    <xs:attributeGroup ref="Placement"/>
    <xs:attributeGroup ref="TextLook"/>
    <xs:attributeGroup ref="DataSource"/>
    <xs:attribute name="text" type="xs:string"/>
    <xs:attribute name="shrinkToFit" type="xs:boolean" default="false"/>
  </xs:complexType>

  <xs:complexType name="MemoType">
    <xs:attributeGroup ref="Placement"/>
    <xs:attributeGroup ref="TextLook"/>
    <xs:attributeGroup ref="DataSource"/>
    <xs:attribute name="stretch" type="xs:boolean" default="false"/>
    <xs:attribute name="shrinkToFit" type="xs:boolean" default="false"/>
  </xs:complexType>

  <xs:complexType name="SystemVariableType">
    <xs:attributeGroup ref="Placement"/>
    <xs:attributeGroup ref="TextLook"/>
    <xs:attribute name="format" type="xs:string" default="{page}"/>
  </xs:complexType>

  <xs:complexType name="ImageType">
    <xs:simpleContent>
      <xs:extension base="xs:base64Binary">
        <xs:attributeGroup ref="Placement"/>
        <xs:attribute name="scaling" default="Stretch">
          <xs:simpleType>
            <xs:restriction base="xs:string">
              <xs:enumeration value="Stretch"/>
              <xs:enumeration value="KeepAspect"/>
              <xs:enumeration value="Natural"/>
            </xs:restriction>
          </xs:simpleType>
        </xs:attribute>
        <xs:attribute name="centre" type="xs:boolean" default="false"/>
      </xs:extension>
    </xs:simpleContent>
  </xs:complexType>

  <xs:complexType name="BarCodeType">
    <xs:attributeGroup ref="Placement"/>
    <xs:attributeGroup ref="DataSource"/>
    <xs:attribute name="data" type="xs:string"/>
    <xs:attribute name="symbology" default="Code128">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="Code128"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="moduleWidth" type="Size" default="0"/>
    <xs:attribute name="quietZone" type="xs:nonNegativeInteger" default="10"/>
    <xs:attribute name="align" type="Alignment" default="Centre"/>
    <xs:attribute name="colour" type="Colour" default="#000000"/>
  </xs:complexType>

  <xs:complexType name="LineType">
    <xs:attributeGroup ref="Placement"/>
    <xs:attribute name="orientation" default="Horizontal">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="Horizontal"/>
          <xs:enumeration value="Vertical"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="penWidth" type="Size" default="0.2"/>
    <xs:attribute name="style" default="Solid">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="Solid"/>
          <xs:enumeration value="Dashed"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="colour" type="Colour" default="#000000"/>
    <xs:attribute name="stretchWithBand" type="xs:boolean" default="false"/>
  </xs:complexType>

  <xs:complexType name="RectangleType">
    <xs:attributeGroup ref="Placement"/>
    <xs:attribute name="penWidth" type="Size" default="0.2"/>
    <xs:attribute name="cornerRadius" type="Size" default="0"/>
    <xs:attribute name="colour" type="Colour" default="#000000"/>
    <xs:attribute name="fill" type="Colour"/>
    <xs:attribute name="stretchWithBand" type="xs:boolean" default="false"/>
  </xs:complexType>

  <xs:complexType name="SubreportType">
    <xs:sequence>
      <xs:element name="ColumnHeader" type="BandType" minOccurs="0"/>
      <xs:element name="Group" type="GroupType" minOccurs="0" maxOccurs="unbounded"/>
      <xs:element name="Detail" type="BandType"/>
      <xs:element name="Summary" type="BandType" minOccurs="0"/>
    </xs:sequence>
    <xs:attributeGroup ref="Placement"/>
    <xs:attribute name="pipeline" type="Name" use="required"/>
    <xs:attribute name="columns" type="xs:positiveInteger" default="1"/>
    <xs:attribute name="columnWidth" type="Size" default="0"/>
    <xs:attribute name="columnGap" type="Size" default="0"/>
    <xs:attribute name="order" default="AcrossThenDown">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="AcrossThenDown"/>
          <xs:enumeration value="DownThenAcross"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="keepTogether" type="xs:boolean" default="false"/>
  </xs:complexType>

  <xs:complexType name="BandType">
    <xs:choice minOccurs="0" maxOccurs="unbounded">
      <xs:element name="Label" type="LabelType"/>
      <xs:element name="DataText" type="DataTextType"/>
      <xs:element name="Memo" type="MemoType"/>
      <xs:element name="SystemVariable" type="SystemVariableType"/>
      <xs:element name="Image" type="ImageType"/>
      <xs:element name="BarCode" type="BarCodeType"/>
      <xs:element name="Line" type="LineType"/>
      <xs:element name="Rectangle" type="RectangleType"/>
      <xs:element name="Subreport" type="SubreportType"/>
    </xs:choice>
    <xs:attribute name="height" type="Size" default="0"/>
    <xs:attribute name="stretch" type="xs:boolean" default="false"/>
    <xs:attribute name="printWhen" type="xs:string"/>
  </xs:complexType>

  <xs:complexType name="GroupType">
    <xs:sequence>
      <xs:element name="Header" type="BandType" minOccurs="0"/>
      <xs:element name="Footer" type="BandType" minOccurs="0"/>
    </xs:sequence>
    <xs:attribute name="name" type="xs:string" default=""/>
    <xs:attribute name="breakOn" default="Record">
      <xs:simpleType>
        <xs:restriction base="xs:string">
          <xs:enumeration value="Record"/>
          <xs:enumeration value="Field"/>
        </xs:restriction>
      </xs:simpleType>
    </xs:attribute>
    <xs:attribute name="field" type="xs:string" default=""/>
    <xs:attribute name="newPage" type="xs:boolean" default="false"/>
    <xs:attribute name="reprintHeader" type="xs:boolean" default="false"/>
    <xs:attribute name="keepTogether" type="xs:boolean" default="false"/>
    <xs:attribute name="resetPageNumber" type="xs:boolean" default="false"/>
    <xs:attribute name="outlineTitle" type="xs:string" default=""/>
  </xs:complexType>

  <xs:element name="Report">
    <xs:complexType>
      <xs:sequence>
        <xs:element name="Page" type="PageType" minOccurs="0"/>
        <xs:element name="Output" type="OutputType" minOccurs="0"/>
        <xs:element name="PageBackground" type="BandType" minOccurs="0"/>
        <xs:element name="PageHeader" type="BandType" minOccurs="0"/>
        <xs:element name="Group" type="GroupType" minOccurs="0" maxOccurs="unbounded"/>
        <xs:element name="Detail" type="BandType" minOccurs="0"/>
        <xs:element name="Summary" type="BandType" minOccurs="0"/>
        <xs:element name="PageFooter" type="BandType" minOccurs="0"/>
      </xs:sequence>
      <xs:attribute name="version" type="xs:positiveInteger" use="required"/>
      <xs:attribute name="mainPipeline" type="xs:string" default=""/>
    </xs:complexType>
  </xs:element>
</xs:schema>
)xsd";

// Owns the compiled schema through XmlSchemaPtr; the static in Schema() keeps it for the rest of
// the process.
struct ParsedSchema {
    // Stays null until a parse succeeds; once set, it is only read.
    XmlSchemaPtr schema;
};

// Returns the one compiled schema shared by every check. The first call parses SchemaText, and
// each later call returns the stored result without parsing.
const ParsedSchema& Schema() {
    // A function-local static: built on first use and destroyed at program exit.
    static ParsedSchema parsed;
    // If the lambda throws, call_once leaves the flag unset. A later call then tries the parse
    // again instead of returning a null schema.
    static std::once_flag once;
    std::call_once(once, [] {
        // The text fixes the Report children's order as Page, Output, PageBackground, PageHeader,
        // any number of Group, Detail, Summary and PageFooter. Its attribute defaults are the
        // fallbacks the reader passes, so an absent attribute means the same to both.
        std::string_view text = SchemaText;
        // Scoped to this one parse, like the matching scopes in Check and in the reader.
        const XmlErrorScope quiet;
        // Reads the schema from the embedded text in memory; its size is passed as an int.
        XmlSchemaParserCtxtPtr context(
            xmlSchemaNewMemParserCtxt(text.data(), static_cast<int>(text.size())));
        // A null context is raised through ThrowXmlError as a ReportError, together with the
        // library's last error.
        if (!context) {
            ThrowXmlError<ReportError>("The report template schema cannot be loaded",
                                       xmlGetLastError());
        }
        // xmlSchemaParse compiles the XSD text. A null result means the library rejected that
        // text, which is raised as the same ReportError.
        parsed.schema.reset(xmlSchemaParse(context.get()));
        if (!parsed.schema) {
            ThrowXmlError<ReportError>("The report template schema cannot be loaded",
                                       xmlGetLastError());
        }
    });
    // After a successful call_once, parsed.schema is non-null.
    return parsed;
}

}  // namespace

// Must equal the targetNamespace and default xmlns declared in SchemaText. ReadDocument compares
// the root's namespace URI with this text by exact string match.
const char* TemplateSchema::Namespace() { return "urn:trevolan:report-template"; }

// Forces the one-time parse without validating anything, so a caller can pay that cost early. It
// raises the same ReportError when the schema cannot be loaded.
void TemplateSchema::Prepare() { Schema(); }

// Validates one whole document and returns its first violation, or "" when it has none.
std::string TemplateSchema::Check(xmlDoc* document) {
    const XmlErrorScope quiet;
    // Each call makes its own validation context, so concurrent checks share only the compiled
    // schema. Calling Schema() here also lets Check work without a prior Prepare.
    XmlSchemaValidCtxtPtr context(xmlSchemaNewValidCtxt(Schema().schema.get()));
    if (!context) {
        // A null context is a library failure, so it is raised as ReportError rather than returned
        // as a violation.
        ThrowXmlError<ReportError>("The report template schema cannot be used", xmlGetLastError());
    }
    // Registered below as the validator's structured error receiver, so violations are collected
    // here instead of being written out.
    XmlErrorCollector errors;
    xmlSchemaSetValidStructuredErrors(context.get(), XmlErrorCollector::Receive, &errors);
    // xmlSchemaValidateDoc returns 0 when the document is valid, a positive code for a violation
    // and -1 for an internal error; every non-zero result is treated as invalid.
    int result = xmlSchemaValidateDoc(context.get(), document);
    if (result == 0) {
        return "";
    }
    // Only the first collected entry is used: when two attributes are bad, only the one reported
    // first reaches the user.
    std::string firstError = errors.Entries().empty() ? "" : errors.Entries().front().Describe();
    // An invalid result with no collected or describable entry still yields non-empty text, so the
    // reader cannot mistake it for success.
    return firstError.empty() ? "the document does not follow the template schema" : firstError;
}

}  // namespace trevolan::report
