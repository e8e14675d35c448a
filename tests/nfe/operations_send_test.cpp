/*
 * Checks that sending a batch of notes logs the request before the web-service call, leaves a
 * pending-work entry for each note and for the receipt, and refuses an unsigned batch before
 * anything happens. Notes are built without protocol or declaration, signed through the component
 * and then sent under a batch id. The OperationsTest fixture's fake server answers with scripted
 * replies and records each request. PendingWork reads the marker files left under the program
 * folder's XmlDestinatario folder, so the checks compare the log file name that each marker points
 * to.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "foundation/exceptions.h"
#include "operations_fixture.h"

namespace trevolan::testing {
namespace {

const std::string kNs = "http://www.portalfiscal.inf.br/nfe";
const std::string kRecibo = "351000000012345";

// Leaves out protocol and declaration so AssinarNota can sign the note. The nNF argument makes the
// notes of one batch differ, which gives each its own access key.
NFeFixture UnsignedNote(const std::string& nNF) {
    NFeFixtureOptions options;
    options.withProtocol = false;
    options.withDeclaration = false;
    options.nNF = nNF;
    return MakeSignedNFe(options);
}

class SendTest : public OperationsTest {
protected:
    // Returns the one-line content of the pending-work file named after an access key or receipt.
    // When the file is absent it returns "<missing>", so the comparison fails with a readable
    // value instead of a read error.
    std::string PendingWork(const std::string& name) const {
        const std::string path = program_.Path() + "XmlDestinatario/" + name;
        return std::filesystem::exists(path) ? LogLine(ReadFile(path)) : "<missing>";
    }

    static std::string LogLine(std::string text) {
        while (!text.empty() && (text.back() == '\n' || text.back() == '\r')) text.pop_back();
        return text;
    }

    // nNF 101 and 102 give the batch two entries, each with its own pending-work file.
    const NFeFixture first_ = UnsignedNote("101");
    const NFeFixture second_ = UnsignedNote("102");
};

TEST_F(SendTest, TheBatchIsLoggedBeforeTheCallAndEachNoteAndTheReceiptGetPendingWork) {
    const std::string notes = nfe_->AssinarNota(first_.xml + second_.xml);
    // The scripted reply carries a receipt number, which must show up in the result and get its
    // own pending work.
    AnswerWith("NfeRecepcao2", "<retEnviNFe xmlns=\"" + kNs +
                                   "\"><cStat>103</cStat><infRec><nRec>" + kRecibo +
                                   "</nRec></infRec></retEnviNFe>");
    const std::string result = nfe_->EnviarNF("42", notes);
    EXPECT_NE(result.find("<nRec>" + kRecibo + "</nRec>"), std::string::npos);

    // Stamp(0) and Stamp(1) are successive log stamps. The request is logged under the first and
    // the reply under the next, which proves the order of the two logs.
    const std::string envLot = Stamp(0) + "-42-env-lot.xml";
    ASSERT_EQ(LogFiles(), (std::vector<std::string>{envLot, Stamp(1) + "-42-rec.xml"}));
    const std::string request = LogText(envLot);
    EXPECT_NE(request.find("<idLote>42</idLote>"), std::string::npos) << request;
    EXPECT_NE(request.find(notes), std::string::npos);
    ASSERT_EQ(server_.Requests().size(), 1u);
    EXPECT_EQ(server_.Requests()[0].path, "/NfeRecepcao2");
    EXPECT_NE(server_.Requests()[0].body.find(notes), std::string::npos);

    // Both access keys and the receipt point back to the same batch log file.
    for (const std::string& name : {first_.accessKey, second_.accessKey, kRecibo})
        EXPECT_EQ(PendingWork(name), "env-lot=" + envLot) << name;
}

TEST_F(SendTest, AFailedSendKeepsTheBatchLogAndItsPendingWork) {
    const std::string notes = nfe_->AssinarNota(first_.xml);
    // Every request gets HTTP 500, so EnviarNF throws after the request has already been logged.
    server_.SetResponder([](const RecordedRequest&) {
        return ScriptedAnswer{500, "Internal Server Error", "text/plain", "falha"};
    });
    EXPECT_THROW(nfe_->EnviarNF("43", notes), Exception);
    // Only the request log exists and no reply log, yet the pending work written before the call
    // is kept.
    EXPECT_EQ(LogFiles(), (std::vector<std::string>{Stamp(0) + "-43-env-lot.xml"}));
    EXPECT_EQ(PendingWork(first_.accessKey), "env-lot=" + Stamp(0) + "-43-env-lot.xml");
}

TEST_F(SendTest, AnUnsignedBatchIsRefusedBeforeAnythingIsLogged) {
    // "<NFe/>" carries no signature. The refusal comes before any log file is written or any
    // request reaches the server.
    EXPECT_THROW(nfe_->EnviarNF("44", "<NFe/>"), EvlxSignatureException);
    EXPECT_TRUE(LogFiles().empty());
    EXPECT_TRUE(server_.Requests().empty());
}

}  // namespace
}  // namespace trevolan::testing
