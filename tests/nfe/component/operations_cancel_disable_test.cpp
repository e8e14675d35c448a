/*
 * Component tests for cancelling a note and disabling a number range through the NFe object, run
 * against a scripted test server. Each test scripts the answer for a service path and calls
 * CancelarNF or InutilizarNF. It then inspects the log folder, the requests the server recorded
 * and the recipient folder under the program path. The signed request written to the log is
 * compared with the element carried in the request body, and its signature is checked under the
 * xmldsig prefix binding. Justifications holding markup and an ampersand show that such text ends
 * up escaped inside the signed document.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "nfe/operations_fixture.h"

namespace trevolan::testing {
namespace {

// Declares the prefix na for the xmldsig namespace; it is passed to every signature check.
constexpr std::string_view kBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";
const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
// Access key used as the note id in the cancellation request, in the answer and in the file names.
const std::string kChave = "35110912345678000195550010000012341123456780";
const std::string kProtocolo = "135110000000001";

// The element of that name, start to end tag, from a text; "" when absent.
std::string Element(const std::string& text, const std::string& name) {
    // Searching for the name followed by a space skips elements whose names merely start with it,
    // but it also misses a start tag without attributes; both searches take the first match.
    const std::size_t start = text.find("<" + name + " ");
    const std::size_t end = text.find("</" + name + ">");
    if (start == std::string::npos || end == std::string::npos) return "";
    // The 3 covers the "</" and ">" around the name: for cancNFe, which has 7 letters, the
    // substring ends 10 characters after the end tag starts.
    return text.substr(start, end + name.size() + 3 - start);
}

// Scripted cancellation answer in which only cStat varies, so a test picks acceptance or refusal
// while the key stays kChave.
std::string CancelAnswer(const std::string& cStat) {
    return "<retCancNFe xmlns=\"" + kNs +
           "\" versao=\"2.00\"><infCanc><tpAmb>2</tpAmb>"
           "<verAplic>SP_NFE_PL_006</verAplic><cStat>" +
           cStat +
           "</cStat>"
           "<xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF><chNFe>" +
           kChave +
           "</chNFe><dhRecbto>2011-01-02T09:05:04</dhRecbto><nProt>135110000000002</nProt>"
           "</infCanc></retCancNFe>";
}

using CancelDisableTest = OperationsTest;

TEST_F(CancelDisableTest, AcceptedCancellationLeavesLogsAndTheRecipientFile) {
    AnswerWith("NfeCancelamento2", CancelAnswer("101"));
    std::string recipientEvent;
    nfe_->SetOnXmlCanDestinatario([&](const std::string& file) { recipientEvent = file; });
    // Markup and an ampersand in the justification stay text of the signed document.
    const std::string justificativa = "Valor errado & <b>negrito</b>";
    const std::string result = nfe_->CancelarNF(kChave, kProtocolo, justificativa);
    EXPECT_NE(result.find("<cStat>101</cStat>"), std::string::npos);

    // The request log is written before the answer log, so the request comes first in LogFiles.
    const std::string ped = Stamp(0) + "-" + kChave + "-ped-can.xml";
    const std::string can = Stamp(1) + "-" + kChave + "-can.xml";
    ASSERT_EQ(LogFiles(), (std::vector<std::string>{ped, can}));
    const std::string signedDocument = LogText(ped);
    // rfind with position 0 can only match at the start, so this checks that the signed document
    // opens with exactly this prefix, with the key repeated in the Id and in chNFe.
    EXPECT_EQ(
        signedDocument.rfind("<cancNFe xmlns=\"" + kNs + "\" versao=\"2.00\"><infCanc Id=\"ID" +
                                 kChave + "\"><tpAmb>2</tpAmb><xServ>CANCELAR</xServ><chNFe>" +
                                 kChave + "</chNFe><nProt>" + kProtocolo + "</nProt>",
                             0),
        0u)
        << signedDocument;
    EXPECT_NE(signedDocument.find("<xJust>Valor errado &amp; &lt;b&gt;negrito&lt;/b&gt;</xJust>"),
              std::string::npos);
    // The signed document is a single line, with no CR or LF anywhere.
    EXPECT_EQ(signedDocument.find_first_of("\r\n"), std::string::npos);
    EXPECT_NO_THROW(VerificaAssinaturaXml(signedDocument, kBinding));

    ASSERT_EQ(server_.Requests().size(), 1u);
    const std::string sent = Element(server_.Requests()[0].body, "cancNFe");
    // The body sent to the server carries, byte for byte, the document that was logged.
    EXPECT_EQ(sent, signedDocument);

    // In the recipient folder under the program folder, not under the current folder.
    const std::string recipient = program_.Path() + "XmlDestinatario/" + kChave + "-can.xml";
    ASSERT_TRUE(std::filesystem::exists(recipient));
    EXPECT_NO_THROW(VerificaAssinaturaXml(ReadFile(recipient), kBinding));
    // The callback receives the full path of the recipient file.
    EXPECT_EQ(recipientEvent, recipient);
    // A relative path resolves against the current folder, so this proves nothing was written
    // there.
    EXPECT_FALSE(std::filesystem::exists("XmlDestinatario/" + kChave + "-can.xml"));
}

TEST_F(CancelDisableTest, RefusedCancellationMakesNoRecipientFile) {
    // With 220 instead of 101 the exchange is still logged as request and answer, but no recipient
    // file appears.
    AnswerWith("NfeCancelamento2", CancelAnswer("220"));
    nfe_->CancelarNF(kChave, kProtocolo, "Cancelamento de teste");
    EXPECT_EQ(LogFiles().size(), 2u);
    EXPECT_FALSE(
        std::filesystem::exists(program_.Path() + "XmlDestinatario/" + kChave + "-can.xml"));
}

TEST_F(CancelDisableTest, AFailedCancellationCallKeepsTheRequestLog) {
    // Every request gets HTTP 500, so the call throws after the request log was written and before
    // any answer log.
    server_.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{500, "Internal Server Error", "text/plain", "falha"};
    });
    EXPECT_THROW(nfe_->CancelarNF(kChave, kProtocolo, "Cancelamento de teste"), Exception);
    EXPECT_EQ(LogFiles(), (std::vector<std::string>{Stamp(0) + "-" + kChave + "-ped-can.xml"}));
}

TEST_F(CancelDisableTest, DisablingUnder40LogsTheRequestTwiceAndTheAnswerOnce) {
    AnswerWith("NfeInutilizacao2",
               "<retInutNFe xmlns=\"" + kNs + "\"><cStat>102</cStat></retInutNFe>");
    const std::string result = nfe_->InutilizarNF("", "11", "12345678000195", "55", "1", "10", "20",
                                                  "Falha & <i>salto</i> na numeracao");
    EXPECT_NE(result.find("<cStat>102</cStat>"), std::string::npos);

    // The log file id joins the arguments as given: 11 + 12345678000195 + 55 + 1 + 10 + 20.
    const std::string id = "11123456780001955511020";
    const auto files = LogFiles();
    ASSERT_EQ(files, (std::vector<std::string>{Stamp(0) + "-" + id + "-ped-inu.xml",
                                               Stamp(1) + "-" + id + "-ped-inu.xml",
                                               Stamp(2) + "-" + id + "-inu.xml"}));
    const std::string request = LogText(files[0]);
    // The request is logged twice with identical contents before the single answer log.
    EXPECT_EQ(LogText(files[1]), request);
    // The Id pads the arguments. After the leading 35, the request's cUF, and the year 11 come the
    // CNPJ and model 55, then serie 1 as 001, and 10 and 20 as nine digits each.
    EXPECT_NE(request.find("<infInut Id=\"ID3511123456780001955500100000001000000002"
                           "0\"><tpAmb>2</tpAmb><xServ>INUTILIZAR</xServ><cUF>35</cUF><ano>11"
                           "</ano><CNPJ>12345678000195</CNPJ><mod>55</mod><serie>1</serie>"
                           "<nNFIni>10</nNFIni><nNFFin>20</nNFFin>"
                           "<xJust>Falha &amp; &lt;i&gt;salto&lt;/i&gt; na numeracao</xJust>"),
              std::string::npos)
        << request;
    EXPECT_NO_THROW(VerificaAssinaturaXml(Element(request, "inutNFe"), kBinding));
    ASSERT_EQ(server_.Requests().size(), 1u);
    // The signature verified above covers exactly the inutNFe element that the server received.
    EXPECT_EQ(Element(server_.Requests()[0].body, "inutNFe"), Element(request, "inutNFe"));
}

TEST_F(CancelDisableTest, DisablingIdOfManual30HasNoYearAndAGivenIdIsKept) {
    nfe_->SetVersaoManual(TVersaoManual::vm30);
    // The 3.0 services are not on the test server: the call fails after the request log.
    EXPECT_THROW(
        nfe_->InutilizarNF("", "9", "12345678000195", "55", "1", "10", "20", "Falha na numeracao"),
        Exception);
    // Only the request log of the failed 3.0 call exists.
    EXPECT_EQ(LogFiles().size(), 1u);
    nfe_->SetVersaoManual(TVersaoManual::vm40);
    // With the id given, a one-character year passes the range check.
    nfe_->InutilizarNF("35091234", "9", "12345678000195", "55", "1", "10", "20",
                       "Falha na numeracao");
    const auto files = LogFiles();
    // One log comes from the 3.0 call and three from the 4.0 call: the request twice and the
    // answer once.
    ASSERT_EQ(files.size(), 4u);
    // Under 3.0 the Id has no year: 35, the CNPJ and 55, then 001, then 10 and 20 padded to nine
    // digits.
    EXPECT_NE(LogText(files[0]).find("<infInut Id=\"ID351234567800019555001000000010000000020\">"),
              std::string::npos)
        << LogText(files[0]);
    // The given id is used verbatim after the ID prefix.
    EXPECT_NE(LogText(files[1]).find("<infInut Id=\"ID35091234\">"), std::string::npos);
}

}  // namespace
}  // namespace trevolan::testing
