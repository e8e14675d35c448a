/*
 * Checks the status, receipt, note and register queries that the `OperationsTest` fixture runs
 * against its scripted server. Each test sets the answer for a service path with `AnswerWith` or
 * `SetResponder`, calls one query, and then inspects the recorded requests, the log folder and
 * `logEvents_`. A query writes its request log under one stamp and its answer log under the next.
 * Both are written only after an answer arrives, so a failed exchange leaves neither.
 */
#include <gtest/gtest.h>

#include <string>

#include "nfe/operations_fixture.h"

namespace trevolan::testing {
namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kChave = "35110912345678000195550010000012341123456780";

using StatusAndQueriesTest = OperationsTest;

// The request and the answer each get their own log file and event, in that order. The request log
// holds exactly the request element that was sent, and the answer log holds the text returned to
// the caller.
TEST_F(StatusAndQueriesTest, StatusSendsTheRequestAndLogsItAfterTheAnswer) {
    AnswerWith("NfeStatusServico2",
               "<retConsStatServ xmlns=\"" + kNs + "\"><cStat>107</cStat></retConsStatServ>");
    const std::string result = nfe_->StatusDoServico();

    EXPECT_NE(result.find("<cStat>107</cStat>"), std::string::npos) << result;
    ASSERT_EQ(server_.Requests().size(), 1u);
    const RecordedRequest request = server_.Requests()[0];
    EXPECT_EQ(request.path, "/NfeStatusServico2");
    const std::string pedido = "<consStatServ xmlns=\"" + kNs +
                               "\" versao=\"2.00\"><tpAmb>2</tpAmb><cUF>35</cUF>"
                               "<xServ>STATUS</xServ></consStatServ>";
    EXPECT_NE(request.body.find(pedido), std::string::npos) << request.body;

    const std::string ped = Stamp(0) + "-ped-sta.xml";
    const std::string sta = Stamp(1) + "-sta.xml";
    EXPECT_EQ(LogFiles(), (std::vector<std::string>{ped, sta}));
    EXPECT_EQ(LogText(ped), pedido);
    EXPECT_EQ(LogText(sta), result);
    ASSERT_EQ(logEvents_.size(), 2u);
    EXPECT_EQ(logEvents_[0].kind, "ped-sta");
    // The status request is not tied to a key or receipt, so its event carries an empty id.
    EXPECT_EQ(logEvents_[0].id, "");
    EXPECT_EQ(logEvents_[0].file, LogFolder() + ped);
    EXPECT_EQ(logEvents_[1].kind, "sta");
}

// The scripted 500 answer makes both queries throw even though the server did receive the
// requests. This shows that logging follows a successful answer and never precedes the exchange.
TEST_F(StatusAndQueriesTest, AFailedQueryLeavesNoLog) {
    server_.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{500, "Internal Server Error", "text/plain", "falha"};
    });
    EXPECT_THROW(nfe_->StatusDoServico(), Exception);
    EXPECT_THROW(nfe_->ConsultarNF(kChave), Exception);
    EXPECT_FALSE(server_.Requests().empty());
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_TRUE(logEvents_.empty());
}

// A receipt query puts the receipt number into both log names, between the stamp and the kind
// suffix.
TEST_F(StatusAndQueriesTest, ReceiptQueryLogsRequestAndAnswerUnderTheReceipt) {
    AnswerWith("NfeRetRecepcao2",
               "<retConsReciNFe xmlns=\"" + kNs + "\"><cStat>105</cStat></retConsReciNFe>");
    const std::string result = nfe_->ConsultarRecibo("351000000012345");
    EXPECT_NE(result.find("<cStat>105</cStat>"), std::string::npos);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_NE(server_.Requests()[0].body.find("<nRec>351000000012345</nRec>"), std::string::npos);
    EXPECT_EQ(LogFiles(), (std::vector<std::string>{Stamp(0) + "-351000000012345-ped-rec.xml",
                                                    Stamp(1) + "-351000000012345-pro-rec.xml"}));
    EXPECT_EQ(LogText(Stamp(1) + "-351000000012345-pro-rec.xml"), result);
}

// The access key names both logs. A status other than 100 must not produce the key's file under
// `XmlDestinatario`.
TEST_F(StatusAndQueriesTest, NoteQueryLogsUnderTheKeyAndAnAnswerOtherThan100MakesNoRecipientXml) {
    AnswerWith("NfeConsulta2",
               "<retConsSitNFe xmlns=\"" + kNs + "\"><cStat>217</cStat></retConsSitNFe>");
    nfe_->ConsultarNF(kChave);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_NE(server_.Requests()[0].body.find("<chNFe>" + kChave + "</chNFe>"), std::string::npos);
    EXPECT_EQ(LogFiles(), (std::vector<std::string>{Stamp(0) + "-" + kChave + "-ped-sit.xml",
                                                    Stamp(1) + "-" + kChave + "-sit.xml"}));
    EXPECT_FALSE(
        std::filesystem::exists(program_.Path() + "XmlDestinatario/" + kChave + "-nfe.xml"));
}

TEST_F(StatusAndQueriesTest, AnAuthorisedAnswerForANumberThatIsNoKeyStaysWithTheCaller) {
    AnswerWith("NfeConsulta2",
               "<retConsSitNFe xmlns=\"" + kNs + "\"><cStat>100</cStat></retConsSitNFe>");
    // Each value fails to be 44 digits: 3 digits, 43 digits, 45 digits, and 44 characters that
    // include a letter. The answer still says 100, yet no recipient file may be made.
    const std::string numbers[] = {"123", kChave.substr(1), kChave + "0",
                                   kChave.substr(0, 40) + "A780"};
    for (const std::string& number : numbers) {
        const std::size_t logsBefore = LogFiles().size();
        EXPECT_NE(nfe_->ConsultarNF(number).find("<cStat>100</cStat>"), std::string::npos)
            << number;
        // Each query still logs its request and answer, adding exactly two files whatever the
        // number.
        EXPECT_EQ(LogFiles().size(), logsBefore + 2) << number;
    }
    EXPECT_FALSE(std::filesystem::exists(program_.Path() + "XmlDestinatario"));
}

TEST_F(StatusAndQueriesTest, RegisterQuerySendsTheDocumentElementEscaped) {
    // The empty state makes the request carry the component's own state, `SP`, as the next check
    // shows.
    nfe_->ConsultarCadastro("12345678000195", "CNPJ", "");
    nfe_->ConsultarCadastro("1<b>", "IE", "RJ");
    const auto requests = server_.Requests();
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_EQ(requests[0].path, "/CadConsulta2");
    EXPECT_NE(requests[0].body.find("<UF>SP</UF><CNPJ>12345678000195</CNPJ>"), std::string::npos)
        << requests[0].body;
    // The state given, the server still the component's own.
    EXPECT_NE(requests[1].body.find("<UF>RJ</UF><IE>1&lt;b&gt;</IE>"), std::string::npos)
        << requests[1].body;
    // The log names use the document number as given, so the second query's request log keeps the
    // raw `1<b>` while its body carries the escaped form. Only the first three names are checked.
    const auto files = LogFiles();
    ASSERT_EQ(files.size(), 4u);
    EXPECT_EQ(files[0], Stamp(0) + "-12345678000195-ped-cad.xml");
    EXPECT_EQ(files[1], Stamp(1) + "-12345678000195-cad.xml");
    EXPECT_EQ(files[2], Stamp(2) + "-1<b>-ped-cad.xml");
}

}  // namespace
}  // namespace trevolan::testing
