#pragma once

#include <string>

#include "fixtures/nfe_fixture.h"
#include "fixtures/test_support.h"
#include "foundation/xml/schema_validator.h"

namespace trevolan::testing {

// The published schema's verdict on a written infNFe, wrapped in NFe and signed; "" when valid.
// schema is the file below the schemas folder ("vm40/nfe_v2.00.xsd").
inline std::string SchemaVerdict(const std::string& infNFe, const std::string& schema) {
    const std::string nfe =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + "</NFe>";
    return ValidateXmlWithSchema(SignNFeXml(nfe), "http://www.portalfiscal.inf.br/nfe",
                                 ShippedSchemasFolder() + schema);
}

// Whether xmllint, which shares nothing with our writer, reads the text as well-formed XML.
inline bool WellFormedForXmllint(const std::string& xml) {
    const TemporaryFolder folder;
    return RunProgram({"xmllint", "--noout", folder.Write("nota.xml", xml)}).has_value();
}

}  // namespace trevolan::testing
