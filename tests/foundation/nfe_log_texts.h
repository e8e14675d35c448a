#pragma once

#include <string>
#include <vector>

#include "fixtures/nfe_fixture.h"

// Small exchange logs as the NF-e component stores them, built around notes made by the test.
namespace trevolan::testing {

// A signed NFe alone, as a batch carries it.
inline NFeFixture NotaAssinada(const std::string& nNF, bool accentedTexts = false,
                               NFeAttributeOrder order = NFeAttributeOrder::IdFirst) {
    NFeFixtureOptions options;
    options.nNF = nNF;
    options.withProtocol = false;
    options.withDeclaration = false;
    options.accentedTexts = accentedTexts;
    options.attributeOrder = order;
    return MakeSignedNFe(options);
}

inline std::string ElementoNFe(const std::string& name, const std::string& value) {
    return "<" + name + ">" + value + "</" + name + ">";
}

// The sent batch: idLote and the signed notes, pretty-printed as a person would read it.
inline std::string LogEnvioLote(const std::vector<std::string>& notas) {
    std::string log =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n"
        "<enviNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">\r\n"
        "  <idLote>000000000000123</idLote>\r\n";
    for (const std::string& nota : notas) log += "  " + nota + "\r\n";
    return log + "</enviNFe>\r\n";
}

struct Protocolo {
    std::string chave;
    std::string digVal;
    std::string cStat = "100";
};

inline std::string InfProt(const Protocolo& protocolo) {
    return "<infProt Id=\"ID135110000000001\">" + ElementoNFe("tpAmb", "2") +
           ElementoNFe("verAplic", "SP_NFE_PL_006j") + ElementoNFe("chNFe", protocolo.chave) +
           ElementoNFe("dhRecbto", "2011-09-16T10:15:30") +
           ElementoNFe("nProt", "135110000000001") + ElementoNFe("digVal", protocolo.digVal) +
           ElementoNFe("cStat", protocolo.cStat) +
           ElementoNFe("xMotivo", "Autorizado o uso da NF-e") + "</infProt>";
}

// The answer of a receipt query: one protNFe per note.
inline std::string LogConsultaRecibo(const std::vector<Protocolo>& protocolos) {
    std::string log =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<retConsReciNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">"
        "<tpAmb>2</tpAmb><verAplic>SP_NFE_PL_006j</verAplic><nRec>351000000012345</nRec>"
        "<cStat>104</cStat><xMotivo>Lote processado</xMotivo><cUF>35</cUF>";
    for (const Protocolo& protocolo : protocolos) {
        log += "<protNFe versao=\"2.00\">" + InfProt(protocolo) + "</protNFe>";
    }
    return log + "</retConsReciNFe>";
}

// The answer of a note query: its infProt stands directly under the root.
inline std::string LogConsultaNota(const std::vector<Protocolo>& protocolos) {
    std::string log =
        "<?xml version=\"1.0\" encoding=\"UTF-8\"?>"
        "<retConsSitNFe xmlns=\"http://www.portalfiscal.inf.br/nfe\" versao=\"2.00\">";
    for (const Protocolo& protocolo : protocolos) log += InfProt(protocolo);
    return log + "</retConsSitNFe>";
}

}  // namespace trevolan::testing
