/*
 * Covers building the recipient XML of authorised notes from the exchange logs, checking such a
 * file, building cancellation files, and mailing from logs. Pending work is recorded with
 * `GravarIndicesLote` or `GravarIndiceEnvio`, which link a key or receipt to the send log. A later
 * receipt or key query log is then turned into files in the recipient folder, raising the
 * `SetOnXmlDestinatario` or `SetOnXmlCanDestinatario` event with each file made. The fixture
 * writes one send log holding two signed notes. `WriteReceiptLog` writes the matching receipt
 * answer, with the second note's status and the first note's digest value adjustable.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "nfe/component_folder.h"
#include "fixtures/smtp_sink.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/file_io.h"

namespace trevolan::testing {
namespace {

constexpr const char* kNamespace = "xmlns=\"http://www.portalfiscal.inf.br/nfe\"";

// Returns the text from the first `from` through the end of the following `to`, or an empty string
// when either is missing. A missing `from` gives `npos` as the search start, so `end` is also
// `npos` and the empty string is returned.
std::string Between(const std::string& text, const std::string& from, const std::string& to) {
    const std::size_t start = text.find(from);
    const std::size_t end = text.find(to, start);
    if (start == std::string::npos || end == std::string::npos) return "";
    return text.substr(start, end + to.size() - start);
}

// Exchange logs of a batch of two notes sent under receipt 351000000012345, as the component's
// operations leave them in the log folder.
class RecipientXmlTest : public ComponentFolderTest {
protected:
    void SetUp() override {
        // The homologation server list holds only an empty `SP` section.
        WriteFileAtomically(ProgramFolder() + "nfeServidoresHom.ini", "[SP]\r\n");
        NFeFixtureOptions options;
        first_ = MakeSignedNFe(options);
        // The second note differs from the first by its number, so the two have different access
        // keys.
        options.nNF = "1235";
        second_ = MakeSignedNFe(options);
        std::string sent;
        for (const NFeFixture* note : {&first_, &second_})
            sent += Between(note->xml, "<NFe ", "</NFe>");
        WriteFileAtomically(LogFolder() + kSendLog, std::string("<enviNFe ") + kNamespace +
                                                        " versao=\"2.00\"><idLote>7</idLote>" +
                                                        sent + "</enviNFe>");
        // Both events append to one list, so tests can check which files were made and in what
        // order.
        nfe_->SetOnXmlDestinatario([this](const std::string& name) { events_.push_back(name); });
        nfe_->SetOnXmlCanDestinatario([this](const std::string& name) { events_.push_back(name); });
    }

    // A receipt answer with the protocols of both notes, the second with the given status and
    // the first with the given digVal.
    void WriteReceiptLog(const std::string& secondStatus, const std::string& firstDigVal = "") {
        std::string first = Between(first_.xml, "<protNFe", "</protNFe>");
        if (!firstDigVal.empty())
            first.replace(first.find(first_.digestValue), first_.digestValue.size(), firstDigVal);
        std::string second = Between(second_.xml, "<protNFe", "</protNFe>");
        // 18 is the length of `<cStat>100</cStat>`: 7 for the opening tag, 3 for the value and 8
        // for the closing tag.
        second.replace(second.find("<cStat>100</cStat>"), 18,
                       "<cStat>" + secondStatus + "</cStat>");
        WriteFileAtomically(LogFolder() + kReceiptLog,
                            std::string("<retConsReciNFe ") + kNamespace +
                                " versao=\"2.00\"><tpAmb>2</tpAmb><cStat>104</cStat>" + first +
                                second + "</retConsReciNFe>");
    }

    // The receipt log shares its prefix after the stamp with the send log, including the batch id
    // 7.
    static constexpr const char* kSendLog = "2011-09-16-10-00-00-1-7-env-lot.xml";
    static constexpr const char* kReceiptLog = "2011-09-16-10-00-05-1-7-pro-rec.xml";
    static constexpr const char* kReceipt = "351000000012345";
    NFeFixture first_;
    NFeFixture second_;
    std::vector<std::string> events_;
};

TEST_F(RecipientXmlTest, ReceiptQueryMakesTheRecipientFilesOfAuthorisedNotes) {
    // Indexes every note in the send log as pending, and the next call ties the receipt to that
    // log.
    nfe_->GravarIndicesLote(kSendLog);
    nfe_->GravarIndiceEnvio(kReceipt, kSendLog);
    WriteReceiptLog("110");

    nfe_->GerarXmlDestinatarioRecibo(kReceipt, kReceiptLog);

    const std::string made = RecipientFolder() + first_.accessKey + "-nfe.xml";
    EXPECT_EQ(events_, std::vector<std::string>{made});
    ASSERT_TRUE(FileExists(made));
    // After the file is made, the first note's pending marker and the receipt's marker are
    // removed.
    EXPECT_FALSE(FileExists(RecipientFolder() + first_.accessKey));
    EXPECT_FALSE(FileExists(RecipientFolder() + kReceipt));
    // The note refused by the authority keeps its pending work and gets no file.
    EXPECT_TRUE(FileExists(RecipientFolder() + second_.accessKey));
    EXPECT_FALSE(FileExists(RecipientFolder() + second_.accessKey + "-nfe.xml"));

    const std::string recipient = ReadFile(made);
    EXPECT_NE(recipient.find(Between(first_.xml, "<NFe ", "</NFe>")), std::string::npos);
    StringList problems;
    // The freshly made file passes the check and leaves the problem list empty.
    EXPECT_TRUE(nfe_->ValidarArquivoXmlDestinatario(recipient, &problems)) << problems.Text();
    EXPECT_EQ(problems.Count(), 0u);
}

TEST_F(RecipientXmlTest, ACheckOfATamperedFileListsEveryProblemWithoutRaising) {
    nfe_->GravarIndiceEnvio(first_.accessKey, kSendLog);
    nfe_->GravarIndiceEnvio(kReceipt, kSendLog);
    WriteReceiptLog("100");
    nfe_->GerarXmlDestinatarioRecibo(kReceipt, kReceiptLog);
    std::string recipient = ReadFile(RecipientFolder() + first_.accessKey + "-nfe.xml");
    // `<vNF>` is five characters, so this prefixes a 1 to the note's total value.
    recipient.replace(recipient.find("<vNF>"), 5, "<vNF>1");
    // Adding 8 skips `<digVal>`, so the first four characters of the protocol's digest value
    // become `AAAA`.
    recipient.replace(recipient.find("<digVal>") + 8, 4, "AAAA");

    StringList problems;
    problems.Add("linha anterior");
    EXPECT_FALSE(nfe_->ValidarArquivoXmlDestinatario(recipient, &problems));
    // The two tampered values yield two problems, and the line added beforehand is gone. The check
    // returns false instead of throwing.
    EXPECT_EQ(problems.Count(), 2u) << problems.Text();
    EXPECT_EQ(problems.IndexOf("linha anterior"), -1);
    EXPECT_EQ(problems.IndexOf(
                  "O DigestValue da nota assinada, difere do digVal do protocolo processado"),
              static_cast<long long>(problems.Count()) - 1);
    // A truncated document is also reported as a problem, not raised, and the list then holds
    // three entries.
    EXPECT_FALSE(nfe_->ValidarArquivoXmlDestinatario("<nfeProc", &problems));
    EXPECT_EQ(problems.Count(), 3u) << problems.Text();
}

TEST_F(RecipientXmlTest, DigestMismatchLeavesAnErrorFileForTheOperator) {
    nfe_->GravarIndiceEnvio(first_.accessKey, kSendLog);
    nfe_->GravarIndiceEnvio(kReceipt, kSendLog);
    // The first note's protocol carries a different digest value. The second note's status 110
    // means it gets no file either.
    WriteReceiptLog("110", "AAAAAAAAAAAAAAAAAAAAAAAAAAA=");
    nfe_->GerarXmlDestinatarioRecibo(kReceipt, kReceiptLog);
    const std::string error = RecipientFolder() + "Erro-" + first_.accessKey;
    EXPECT_EQ(events_, std::vector<std::string>{error});
    // Instead of the recipient file, an `Erro-` file holds one CRLF-terminated line that gives
    // both digest values, and its path is what the event reports.
    EXPECT_EQ(ReadFile(error), "O digVal encontrado no Xml de Envio " + first_.digestValue +
                                   " difere do digVal de processamento "
                                   "AAAAAAAAAAAAAAAAAAAAAAAAAAA=\r\n");
}

TEST_F(RecipientXmlTest, NoteQueryMakesTheFileOfAKeyWithPendingWork) {
    const std::string queryLog = "2011-09-16-10-01-00-1-sit.xml";
    WriteFileAtomically(LogFolder() + queryLog,
                        std::string("<retConsSitNFe ") + kNamespace +
                            " versao=\"2.00\"><tpAmb>2</tpAmb><cStat>100</cStat>" +
                            Between(second_.xml, "<protNFe", "</protNFe>") + "</retConsSitNFe>");
    nfe_->GerarXmlDestinatarioChave(second_.accessKey, queryLog);
    // Without a pending marker for the key, the query log is ignored.
    EXPECT_TRUE(events_.empty());  // no pending work for the key: nothing to do

    nfe_->GravarIndiceEnvio(second_.accessKey, kSendLog);
    nfe_->GerarXmlDestinatarioChave(second_.accessKey, queryLog);
    const std::string made = RecipientFolder() + second_.accessKey + "-nfe.xml";
    EXPECT_EQ(events_, std::vector<std::string>{made});
    // A null problem list is accepted when only the result is wanted.
    EXPECT_TRUE(nfe_->ValidarArquivoXmlDestinatario(ReadFile(made), nullptr));

    // The same text from given logs, saved where asked, without an event.
    const std::string copy = ProgramFolder() + "copia.xml";
    // Full log paths are given here, and the result is written to the named target instead of the
    // recipient folder.
    const std::string text = nfe_->GerarXMLEnvioDestinatario(
        second_.accessKey, LogFolder() + kSendLog, LogFolder() + queryLog, copy);
    EXPECT_EQ(ReadFile(copy), ReadFile(made));
    EXPECT_EQ(events_.size(), 1u);
    // An empty query log path is rejected before anything else is read.
    EXPECT_EQ(MessageOf<EvlxCheckParams>(
                  [&] { nfe_->GerarXMLEnvioDestinatario(second_.accessKey, kSendLog, "", copy); }),
              "Log de consulta de Recibo não informado");

    // A key that is no key names no pending work: nothing happens.
    nfe_->GerarXmlDestinatarioChave("../" + second_.accessKey.substr(3), queryLog);
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(RecipientXmlTest, CancellationFileIsSavedUnderTheProgramFolder) {
    const std::string key = first_.accessKey;
    const std::string requestLog = "2011-09-17-10-00-00-1-ped-can.xml";
    WriteFileAtomically(LogFolder() + requestLog,
                        std::string("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<cancNFe ") +
                            kNamespace + " versao=\"2.00\"><infCanc Id=\"ID" + key +
                            "\"><tpAmb>2</tpAmb><xServ>CANCELAR</xServ><chNFe>" + key +
                            "</chNFe><nProt>135110000000001</nProt><xJust>Erro na digitacao do "
                            "pedido</xJust></infCanc></cancNFe>");
    const std::string answer =
        std::string("<retCancNFe ") + kNamespace +
        " versao=\"2.00\"><infCanc><tpAmb>2</tpAmb><verAplic>SP_NFE_PL_006j</verAplic>"
        "<cStat>101</cStat><xMotivo>Cancelamento de NF-e homologado</xMotivo><cUF>35</cUF>"
        "<chNFe>" +
        key +
        "</chNFe><dhRecbto>2011-09-17T10:00:05</dhRecbto>"
        "<nProt>135110000000002</nProt></infCanc></retCancNFe>";

    // The backslash path is taken relative to the program folder, so the file lands in the
    // recipient folder.
    const std::string text = nfe_->GerarXMLCancelamentoDestinatario(
        key, requestLog, answer, "XmlDestinatario\\" + key + "-can.xml");
    const std::string saved = RecipientFolder() + key + "-can.xml";
    EXPECT_EQ(events_, std::vector<std::string>{saved});
    // The saved file ends with a CRLF that the returned text lacks.
    EXPECT_EQ(ReadFile(saved), text + "\r\n");
    EXPECT_TRUE(text.starts_with("<?xml version=\"1.0\" encoding=\"UTF-8\"?><procCancNFe "));
    // The request's own XML declaration is dropped: the wrapped `cancNFe` is followed directly by
    // the answer.
    EXPECT_NE(text.find("</infCanc></cancNFe><retCancNFe "), std::string::npos) << text;

    std::string refused = answer;
    // `<cStat>101` is ten characters, so only the status value changes to 135.
    refused.replace(refused.find("<cStat>101"), 10, "<cStat>135");
    EXPECT_EQ(MessageOf<EvlxNFeNotaCanceladaDestinatario>(
                  [&] { nfe_->GerarXMLCancelamentoDestinatario(key, requestLog, refused, ""); }),
              "Não se trata de cancelamento de NF-e homologado.");
    // The refused cancellation raised no event and saved nothing.
    EXPECT_EQ(events_.size(), 1u);
}

TEST_F(RecipientXmlTest, MailFromTheLogsCarriesTheRecipientXmlOnly) {
    SmtpSink sink;
    TvlxEmailSettings& mail = nfe_->GetEmailSettings();
    mail.SetServidorSmtp("localhost");
    mail.SetPorta(sink.Port());
    mail.SetEmailRemetente("nfe@exemplo.com.br");
    mail.SetEmailDestinatario("cliente@exemplo.com.br");
    mail.SetTimeOut(10000);
    // With DANFE attachment off, no export runs and only the XML travels.
    nfe_->SetAnexarDanfePDF(false);
    WriteReceiptLog("100");

    // No pending marker was recorded, yet mailing from explicit logs still builds the first note's
    // file.
    nfe_->EnviarNotaDestinatario(first_.accessKey, kSendLog, kReceiptLog);
    const std::vector<ReceivedMail> mails = sink.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_NE(mails[0].data.find("filename=\"" + first_.accessKey + "-nfe.xml\""),
              std::string::npos);
    EXPECT_EQ(mails[0].data.find(".pdf"), std::string::npos);
    // Built in the component's own temporary folder, which it leaves empty.
    EXPECT_TRUE(std::filesystem::is_empty(nfe_->GetDirTemp()));
    // Mailing builds the file only for the message, so the recipient folder gets no copy and no
    // event fires.
    EXPECT_FALSE(FileExists(RecipientFolder() + first_.accessKey + "-nfe.xml"));
    EXPECT_TRUE(events_.empty());
}

}  // namespace
}  // namespace trevolan::testing
