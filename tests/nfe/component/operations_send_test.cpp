/*
 * Component tests for sending a batch of signed notes and for the pending work that later receipt
 * and note queries turn into recipient XML. Each test signs fixture notes 101 and 102, scripts the
 * server's answers per service path, then reads the log folder, the recorded requests and the
 * XmlDestinatario folder. Protocol builds a per-note protocol whose digVal is the DigestValue of
 * the signed note. Sending writes a pending-work file per note key and per receipt naming the
 * batch log. A status 100 protocol later produces the note's recipient file.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/signatures/signature_verifier.h"
#include "foundation/xml/tag_value.h"
#include "nfe/operations_fixture.h"

namespace trevolan::testing {
namespace {

// Gives the xmldsig namespace the prefix na for signature checks.
constexpr std::string_view kBinding = "xmlns:na='http://www.w3.org/2000/09/xmldsig#'";

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kRecibo = "351000000012345";

// Fixture note with the given number and no protocol or XML declaration; every test passes it
// through AssinarNota.
NFeFixture UnsignedNote(const std::string& nNF) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    options.nNF = nNF;
    return MakeSignedNFe(options);
}

// The protocol of a note: its key, status and the DigestValue of its signature.
std::string Protocol(const std::string& key, const std::string& cStat,
                     const std::string& signedNote) {
    // Only the key, the status and the digest vary; the receipt time and nProt are fixed.
    return "<protNFe versao=\"2.00\"><infProt><tpAmb>2</tpAmb><verAplic>SP_NFE</verAplic><chNFe>" +
           key +
           "</chNFe><dhRecbto>2011-01-02T09:05:04</dhRecbto><nProt>135110000000009</nProt>"
           "<digVal>" +
           ExtraiValorTag("DigestValue", signedNote) + "</digVal><cStat>" + cStat +
           "</cStat><xMotivo>Resultado</xMotivo></infProt></protNFe>";
}

class SendTest : public OperationsTest {
protected:
    // Returns the pending-work file for a note key or receipt, minus trailing line breaks, or
    // "<missing>" when no such file exists, so a comparison fails readably.
    std::string PendingWork(const std::string& name) const {
        const std::string path = program_.Path() + "XmlDestinatario/" + name;
        return std::filesystem::exists(path) ? LogLine(ReadFile(path)) : "<missing>";
    }

    // Strips only trailing CR and LF, so inner line breaks would still show in a comparison.
    static std::string LogLine(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // Two notes, numbered 101 and 102, built afresh for each test.
    const NFeFixture first_ = UnsignedNote("101");
    const NFeFixture second_ = UnsignedNote("102");
};

TEST_F(SendTest, TheBatchIsLoggedBeforeTheCallAndEachNoteAndTheReceiptGetPendingWork) {
    const std::string notes = nfe_->AssinarNota(first_.xml + second_.xml);
    AnswerWith("NfeRecepcao2", "<retEnviNFe xmlns=\"" + kNs +
                                   "\"><cStat>103</cStat><infRec><nRec>" + kRecibo +
                                   "</nRec></infRec></retEnviNFe>");
    const std::string result = nfe_->EnviarNF("42", notes);
    EXPECT_NE(result.find("<nRec>" + kRecibo + "</nRec>"), std::string::npos);

    // The batch log is named after the idLote passed to EnviarNF, and the receipt answer is logged
    // after it.
    const std::string envLot = Stamp(0) + "-42-env-lot.xml";
    ASSERT_EQ(LogFiles(), (std::vector<std::string>{envLot, Stamp(1) + "-42-rec.xml"}));
    const std::string request = LogText(envLot);
    EXPECT_NE(request.find("<idLote>42</idLote>"), std::string::npos) << request;
    // The signed notes appear unchanged both in the logged request and in the body sent to
    // /NfeRecepcao2.
    EXPECT_NE(request.find(notes), std::string::npos);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].path, "/NfeRecepcao2");
    EXPECT_NE(server_.Requests()[0].body.find(notes), std::string::npos);

    // Both note keys and the receipt number each get a pending-work file naming the batch log.
    for (const std::string& name : {first_.accessKey, second_.accessKey, kRecibo})
        EXPECT_EQ(PendingWork(name), "env-lot=" + envLot) << name;
}

TEST_F(SendTest, AuthorisedNotesOfTheReceiptAndOfANoteQueryBecomeRecipientXml) {
    const std::string notes = nfe_->AssinarNota(first_.xml + second_.xml);
    // Searching from index 1 skips the first note's start tag at 0, so split lands on the second
    // note.
    const std::size_t split = notes.find("<NFe ", 1);
    const std::string firstSigned = notes.substr(0, split);
    const std::string secondSigned = notes.substr(split);
    AnswerWith("NfeRecepcao2", "<retEnviNFe xmlns=\"" + kNs +
                                   "\"><cStat>103</cStat><infRec><nRec>" + kRecibo +
                                   "</nRec></infRec></retEnviNFe>");
    nfe_->EnviarNF("42", notes);
    std::vector<std::string> made;
    // Registered after the send, so only files made by the later queries are collected.
    nfe_->SetOnXmlDestinatario([&](const std::string& file) { made.push_back(file); });
    const std::string folder = program_.Path() + "XmlDestinatario/";
    // The receipt's step checks the whole configuration first.
    nfe_->SetCNPJ("12345678000195");

    // The batch status 104 leads; only the authorised note gets its recipient XML.
    AnswerWith("NfeRetRecepcao2",
               "<retConsReciNFe xmlns=\"" + kNs + "\" versao=\"2.00\"><tpAmb>2</tpAmb><nRec>" +
                   kRecibo + "</nRec><cStat>104</cStat><xMotivo>Lote processado</xMotivo>" +
                   Protocol(first_.accessKey, "100", firstSigned) +
                   Protocol(second_.accessKey, "204", secondSigned) + "</retConsReciNFe>");
    nfe_->ConsultarRecibo(kRecibo);
    // The callback receives the full path inside the program's XmlDestinatario folder.
    ASSERT_EQ(made, (std::vector<std::string>{folder + first_.accessKey + "-nfe.xml"}));
    const std::string recipient = ReadFile(made[0]);
    EXPECT_NE(recipient.find(first_.id), std::string::npos);
    EXPECT_NE(recipient.find("<chNFe>" + first_.accessKey + "</chNFe>"), std::string::npos);
    // The note reaches its recipient as it was signed.
    EXPECT_NO_THROW(VerificaAssinaturaXml(recipient, kBinding)) << recipient;
    std::string tampered = recipient;
    const std::size_t natOp = tampered.find("<natOp>Venda");
    ASSERT_NE(natOp, std::string::npos);
    // "<natOp>Venda" and "<natOp>Troca" both have 12 characters, so only the signed text changes
    // and verification must fail.
    tampered.replace(natOp, 12, "<natOp>Troca");
    EXPECT_ANY_THROW(VerificaAssinaturaXml(tampered, kBinding));
    EXPECT_FALSE(std::filesystem::exists(folder + second_.accessKey + "-nfe.xml"));

    // A note query answered with 100 makes the other one from its pending work.
    AnswerWith("NfeConsulta2", "<retConsSitNFe xmlns=\"" + kNs +
                                   "\" versao=\"2.00\"><tpAmb>2</tpAmb><cStat>100</cStat>" +
                                   Protocol(second_.accessKey, "100", secondSigned) +
                                   "</retConsSitNFe>");
    // The second note's recipient file is written now, from the pending work the send left under
    // its key.
    nfe_->ConsultarNF(second_.accessKey);
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[1], folder + second_.accessKey + "-nfe.xml");
    EXPECT_NE(ReadFile(made[1]).find(second_.id), std::string::npos);
    EXPECT_NO_THROW(VerificaAssinaturaXml(ReadFile(made[1]), kBinding));
}

TEST_F(SendTest, AFailedSendKeepsTheBatchLogAndItsPendingWork) {
    const std::string notes = nfe_->AssinarNota(first_.xml);
    server_.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{500, "Internal Server Error", "text/plain", "falha"};
    });
    // With HTTP 500 the send throws, yet the batch log written beforehand and the pending work
    // naming it both remain.
    EXPECT_THROW(nfe_->EnviarNF("43", notes), Exception);
    EXPECT_EQ(LogFiles(), (std::vector<std::string>{Stamp(0) + "-43-env-lot.xml"}));
    EXPECT_EQ(PendingWork(first_.accessKey), "env-lot=" + Stamp(0) + "-43-env-lot.xml");
}

TEST_F(SendTest, AnUnsignedBatchIsRefusedBeforeAnythingIsLogged) {
    // A bare NFe element without a signature is refused with the signature exception, before any
    // logging or sending.
    EXPECT_THROW(nfe_->EnviarNF("44", "<NFe/>"), EvlxSignatureException);
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
}  // namespace trevolan::testing
