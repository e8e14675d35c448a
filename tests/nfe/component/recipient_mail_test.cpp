/*
 * Exercises the mails sent to a note's recipient: stored recipient files with their DANFE,
 * explicitly given attachments, and stored cancellations. `ExportingNFe` replaces the DANFE export
 * so that it records each XML it is asked to export and, unless told otherwise, drops a PDF into
 * the component's temporary folder. `RecipientMailTest` points the mail settings at a local
 * `SmtpSink`, and the tests read back the received messages. Each test also checks that the
 * temporary folder ends up empty, whether the operation succeeds or throws.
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

constexpr const char* kKey = "35110911222333000181550010000012341098128036";

// Writes a stand-in PDF where the DANFE export is asked for, or nothing when told so.
class ExportingNFe : public TvlxNFe {
public:
    // The PDF is always named after `kKey`, whatever XML is passed. Clearing `writePdf` makes the
    // later lookup of that file fail.
    void ExportarViaDriver(const std::string& aXML) override {
        exported.push_back(aXML);
        if (writePdf) WriteFileAtomically(GetDirTemp() + kKey + ".pdf", "%PDF-1.4 danfe");
    }
    std::vector<std::string> exported;
    bool writePdf = true;
};

// The names of the attachments of a received message, in order.
std::vector<std::string> AttachmentNames(const std::string& data) {
    std::vector<std::string> names;
    for (std::size_t at = data.find("filename=\""); at != std::string::npos;
         at = data.find("filename=\"", at + 1)) {
        // Adding 10 skips `filename="`, which is ten characters long, so the name runs from there
        // to the next quote.
        const std::size_t start = at + 10;
        names.push_back(data.substr(start, data.find('"', start) - start));
    }
    return names;
}

class RecipientMailTest : public ComponentFolderTest {
protected:
    // The SMTP settings target the sink's port on `localhost`. Creating the recipient folder lets
    // tests write stored files into it directly.
    void SetUp() override {
        TvlxEmailSettings& mail = component_->GetEmailSettings();
        mail.SetServidorSmtp("localhost");
        mail.SetPorta(sink_.Port());
        mail.SetEmailRemetente("nfe@exemplo.com.br");
        mail.SetEmailDestinatario("cliente@exemplo.com.br");
        mail.SetAssunto("NF-e");
        mail.SetTimeOut(10000);
        std::filesystem::create_directories(RecipientFolder());
    }

    bool TemporaryFilesLeft() { return !std::filesystem::is_empty(component_->GetDirTemp()); }

    SmtpSink sink_;
    // The component is built as a member initializer, so it exists before `SetUp` configures its
    // mail settings.
    std::unique_ptr<ExportingNFe> component_ = TvlxCustomGov::Create<ExportingNFe>();
};

TEST_F(RecipientMailTest, StoredRecipientFileIsMailedWithTheDanfe) {
    WriteFileAtomically(RecipientFolder() + kKey + "-nfe.xml", "<nfeProc>nfe</nfeProc>");
    // Only the `-nfe.xml` file exists at this first send, so it is the one exported and attached.
    component_->EnviarNotaDestinatario(kKey, "", "");
    WriteFileAtomically(RecipientFolder() + kKey + ".xml", "<nfeProc>preferido</nfeProc>");
    // With both names present, the plain `.xml` file is used, as the second entry of `exported`
    // shows.
    component_->EnviarNotaDestinatario(kKey, "", "");

    const std::vector<ReceivedMail> mails = sink_.Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"cliente@exemplo.com.br"});
    EXPECT_EQ(
        AttachmentNames(mails[0].data),
        (std::vector<std::string>{std::string(kKey) + "-nfe.xml", std::string(kKey) + ".pdf"}));
    EXPECT_EQ(component_->exported,
              (std::vector<std::string>{"<nfeProc>nfe</nfeProc>", "<nfeProc>preferido</nfeProc>"}));
    EXPECT_FALSE(TemporaryFilesLeft());
}

TEST_F(RecipientMailTest, TemporaryFilesGoAlsoWhenTheOperationFails) {
    WriteFileAtomically(RecipientFolder() + kKey + ".xml", "<nfeProc/>");
    component_->writePdf = false;
    const std::string pdf = component_->GetDirTemp() + kKey + ".pdf";
    // Without the PDF, the send fails with a file-not-found error naming the expected temporary
    // path, message trailing space included.
    EXPECT_EQ(MessageOf<EvlxFileNotFoundException>(
                  [&] { component_->EnviarNotaDestinatario(kKey, "", ""); }),
              "Arquivo não Encontrado: " + pdf + " ");
    EXPECT_FALSE(TemporaryFilesLeft());

    component_->writePdf = true;
    component_->GetEmailSettings().SetEmailDestinatario("recusado@exemplo.com.br");
    // The sink refuses this address, so the failure arises during delivery, and the temporary
    // files must still be removed.
    EXPECT_THROW(component_->EnviarNotaDestinatario(kKey, "", ""), EvlxException);
    EXPECT_FALSE(TemporaryFilesLeft());

    std::filesystem::remove(RecipientFolder() + kKey + ".xml");
    EXPECT_EQ(
        MessageOf<EvlxNFeException>([&] { component_->EnviarNotaDestinatario(kKey, "", ""); }),
        "Xml da NFe: " + std::string(kKey) + " na pasta XMLDestinatário não encontrado.");
    // A key that climbs out of the recipient folder is rejected with its own exception type before
    // any file is read.
    EXPECT_THROW(component_->EnviarNotaDestinatario("../../etc/passwd", "", ""),
                 EvlxNFeXmlDestinatario);
    // None of the failed sends above delivered a message.
    EXPECT_TRUE(sink_.Mails().empty());
}

TEST_F(RecipientMailTest, GivenFilesAreAttachedInOrder) {
    const std::string pdf = program_.Write("danfe.pdf", "%PDF");
    const std::string xml = program_.Write("nota.xml", "<NFe/>");
    const std::string other = program_.Write("boleto.pdf", "%PDF");
    // Attachments follow argument order: DANFE PDF, note XML, then the other files.
    component_->EnviarNotaDestinatarioAnexos(pdf, "", "");
    component_->EnviarNotaDestinatarioAnexos(pdf, xml, other);
    const std::vector<ReceivedMail> mails = sink_.Mails();
    ASSERT_EQ(mails.size(), 2u);
    EXPECT_EQ(AttachmentNames(mails[0].data), std::vector<std::string>{"danfe.pdf"});
    EXPECT_EQ(AttachmentNames(mails[1].data),
              (std::vector<std::string>{"danfe.pdf", "nota.xml", "boleto.pdf"}));

    // The extra files alone do not count as an attachment: a PDF or an XML must be given.
    EXPECT_EQ(MessageOf<EvlxCheckParams>(
                  [&] { component_->EnviarNotaDestinatarioAnexos("", "", other); }),
              "É necessário informar pelo menos um arquivo para Anexar no Email");
    const std::string missing = ProgramFolder() + "ausente.pdf";
    EXPECT_EQ(MessageOf<EvlxFileNotFoundException>(
                  [&] { component_->EnviarNotaDestinatarioAnexos(missing, xml, ""); }),
              "Arquivo: [" + missing + "] PDF da danfe não foi encontrado");
    EXPECT_EQ(MessageOf<EvlxFileNotFoundException>(
                  [&] { component_->EnviarNotaDestinatarioAnexos("", missing, ""); }),
              "Arquivo: [" + missing + "] XML da NFe não foi encontrado");
    // The third argument may list several files separated by commas, and every one of them must
    // exist.
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] {
                  component_->EnviarNotaDestinatarioAnexos(pdf, "", other + "," + missing);
              }),
              "Arquivo " + missing + " não encontrado para anexar ao email.");
    // Every failing call threw before sending, so only the two earlier mails arrived.
    EXPECT_EQ(sink_.Mails().size(), 2u);
}

TEST_F(RecipientMailTest, StoredCancellationGoesToTheGivenAddress) {
    WriteFileAtomically(RecipientFolder() + kKey + "-can.xml", "<procCancNFe/>");
    // The address passed here takes the place of the one in the mail settings.
    component_->EnviarNotaCanceladaDestinatario(kKey, "", "", "outro@exemplo.com.br");
    const std::vector<ReceivedMail> mails = sink_.Mails();
    ASSERT_EQ(mails.size(), 1u);
    EXPECT_EQ(mails[0].recipients, std::vector<std::string>{"outro@exemplo.com.br"});
    EXPECT_EQ(AttachmentNames(mails[0].data),
              std::vector<std::string>{std::string(kKey) + "-can.xml"});
    EXPECT_FALSE(TemporaryFilesLeft());

    component_->GetEmailSettings().SetEmailDestinatario("");
    // While the cancellation file still exists, an empty address in both places is the reported
    // error.
    EXPECT_EQ(MessageOf<EvlxNFeEnviarNotaCanceladaDestinatario>(
                  [&] { component_->EnviarNotaCanceladaDestinatario(kKey, "", "", ""); }),
              "O endereço de email do destinatário deve ser preenchido antes de executar o envio.");
    EXPECT_FALSE(TemporaryFilesLeft());
    std::filesystem::remove(RecipientFolder() + std::string(kKey) + "-can.xml");
    // Once the file is gone, the not-found error is reported even though the address is still
    // empty, so the file lookup happens before the address check.
    EXPECT_EQ(MessageOf<EvlxNFeException>(
                  [&] { component_->EnviarNotaCanceladaDestinatario(kKey, "", "", ""); }),
              "Xml de Cancelamento da NFe: " + std::string(kKey) +
                  " não foi encontrado na pasta XMLDestinatário.");
}

}  // namespace
}  // namespace trevolan::testing
