/*
 * Writes small documents built directly with DocumentBuilder to PDF and checks the result with the
 * poppler command-line tools: pdfinfo for page count, size and metadata, pdftotext for text,
 * pdffonts for font embedding and pdfimages for image encoding. One TextMeasurer is created for
 * the suite and passed to every builder, so line breaks in the PDF can be compared with what that
 * measurer reports. Other tests check how WriteFile handles failures, symlinks, permissions and
 * FIFOs, and that WriteToBytes yields a complete file in memory. Each test is skipped when the
 * poppler tools are missing.
 */
#include "report/output/pdf_device.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "fixtures/pdf_text.h"
#include "fixtures/test_pictures.h"
#include "fixtures/test_support.h"
#include "report/text/report_error.h"

namespace trevolan::report {
namespace {

// The non-empty lines of a poppler tool's output, without trailing blanks and without the form
// feed pdftotext ends each page with.
TextRun Text(PageBox box, std::string text, FontSpec font) {
    // Makes a left-aligned run with wrapping off, placed at the given box and drawn in the given
    // font.
    TextRun run;
    run.box = box;
    run.text = std::move(text);
    run.style = {std::move(font), HorizontalAlignment::Left, WordWrap::Off};
    return run;
}

class PdfDeviceTest : public ::testing::Test {
protected:
    // One measurer serves every test in the suite and is released in TearDownTestSuite.
    static void SetUpTestSuite() { measurer_ = TextMeasurer::Create(); }
    static void TearDownTestSuite() { measurer_.reset(); }

    void SetUp() override {
        // Skips rather than fails each test on machines without poppler-utils, since the checks
        // read the PDF back through those tools.
        if (!testing::PdfToolsInstalled()) {
            GTEST_SKIP() << "poppler-utils (pdftotext, pdfinfo) is not installed";
        }
    }

    std::shared_ptr<const Document> TwoPages() {
        // 595.2756 × 841.8898 pt is A4 (210 × 297 mm), which pdfinfo reports as "595.276 x 841.89
        // pts (A4)".
        DocumentBuilder builder({595.2756, 841.8898}, measurer_);
        // The first two fields must appear as Title and Author in pdfinfo's output.
        builder.SetInfo({"DANFE 000.001.234", "Emitente Ltda", "NF-e", "trevolan"});
        std::size_t first = builder.AddPage();
        // Bold Arial, Times New Roman and plain Arial text, so the file needs several embedded
        // fonts.
        builder.Add(first, Text({20, 20, 300, 12}, "DESTINATÁRIO/REMETENTE", {"Arial", 7, true}));
        builder.Add(first, Text({20, 40, 300, 12}, "Nº 000.001.234", {"Times New Roman", 10}));
        builder.Add(first, Text({20, 60, 300, 12}, "FOLHA: 1/2", {"Arial", 6}));
        builder.Add(first, Line{{20, 80}, {575, 80}, 0.5, LineStyle::Dashed, Black});
        std::size_t second = builder.AddPage();
        builder.Add(second, Text({20, 20, 300, 12}, "FOLHA: 2/2", {"Arial", 6, false, true}));
        // Three outline entries, the invoice and its two pages. Their titles are later searched as
        // literal strings in the file.
        builder.AddOutlineEntry({"Nota 1234", 0, 0});
        builder.AddOutlineEntry({"Folha 1", 0, 1});
        builder.AddOutlineEntry({"Folha 2", 1, 1});
        return builder.Finish();
    }

    // Temporary folder holding every file the tests write.
    testing::TemporaryFolder folder_;
    static std::shared_ptr<const TextMeasurer> measurer_;
};

std::shared_ptr<const TextMeasurer> PdfDeviceTest::measurer_;

TEST_F(PdfDeviceTest, WritesPagesTextEmbeddedFontsOutlineAndMetadata) {
    const std::string path = folder_.Path() + "danfe.pdf";
    PdfDevice::WriteFile(*TwoPages(), path);

    std::string info = testing::PdfInfo(path);
    // pdfinfo pads its labels with spaces, so each search includes that padding exactly.
    EXPECT_NE(info.find("Pages:           2"), std::string::npos) << info;
    EXPECT_NE(info.find("Title:           DANFE 000.001.234"), std::string::npos) << info;
    EXPECT_NE(info.find("Author:          Emitente Ltda"), std::string::npos) << info;
    EXPECT_NE(info.find("595.276 x 841.89 pts (A4)"), std::string::npos) << info;

    std::string firstPage =
        testing::RunProgram({"pdftotext", "-f", "1", "-l", "1", path, "-"}).value_or("");
    EXPECT_NE(firstPage.find("DESTINATÁRIO/REMETENTE"), std::string::npos) << firstPage;
    EXPECT_NE(firstPage.find("Nº 000.001.234"), std::string::npos) << firstPage;
    EXPECT_NE(firstPage.find("FOLHA: 1/2"), std::string::npos) << firstPage;
    std::string secondPage =
        testing::RunProgram({"pdftotext", "-f", "2", "-l", "2", path, "-"}).value_or("");
    EXPECT_NE(secondPage.find("FOLHA: 2/2"), std::string::npos) << secondPage;

    // Every font is an embedded subset with a Unicode map.
    std::vector<std::string> fonts =
        testing::ToolOutputLines(testing::RunProgram({"pdffonts", path}).value_or(""));
    // pdffonts prints two header lines and then one line per font, so at least five lines means
    // three or more fonts, and the loop starts at index 2.
    ASSERT_GE(fonts.size(), 5u);
    std::string names;
    for (std::size_t index = 2; index < fonts.size(); ++index) {
        std::istringstream columns(fonts[index]);
        std::vector<std::string> words;
        for (std::string word; columns >> word;) {
            words.push_back(word);
        }
        ASSERT_GE(words.size(), 6u) << fonts[index];
        // Columns are counted from the end because font names and types may contain spaces. The
        // last two words are the object number and generation, and before them come the uni, sub
        // and emb columns.
        EXPECT_EQ(words[words.size() - 5], "yes") << "embedded: " << fonts[index];
        EXPECT_EQ(words[words.size() - 4], "yes") << "subset: " << fonts[index];
        EXPECT_EQ(words[words.size() - 3], "yes") << "unicode: " << fonts[index];
        names += words[0] + " ";
    }
    // Subset names carry a prefix before the base name, so find is used. Arial must come out as
    // LiberationSans and Times New Roman as LiberationSerif.
    EXPECT_NE(names.find("LiberationSans-Bold"), std::string::npos) << names;
    EXPECT_NE(names.find("LiberationSerif"), std::string::npos) << names;

    // The outline titles are searched in the raw bytes, so they must be written as plain literal
    // strings.
    std::string bytes = testing::ReadFile(path);
    EXPECT_NE(bytes.find("/Outlines"), std::string::npos);
    EXPECT_NE(bytes.find("(Nota 1234)"), std::string::npos);
    EXPECT_NE(bytes.find("(Folha 2)"), std::string::npos);
}

TEST_F(PdfDeviceTest, EmbedsJpegPicturesUnchangedAtTheirOwnResolution) {
    // A 64×40-pixel picture is drawn into a 76.5×50 pt box with Stretch. The file must still hold
    // the exact JPEG bytes, and pdfimages must report 64×40 with jpeg encoding, so the picture is
    // neither rescaled nor re-encoded.
    const std::string jpeg = testing::NoisyJpeg(64, 40);
    DocumentBuilder builder({200, 200}, measurer_);
    std::size_t page = builder.AddPage();
    builder.Add(page, Image{{10, 10, 76.5, 50},
                            ImageLoader::FromBytes(jpeg),
                            ImageScaling::Stretch,
                            ImagePlacement::TopLeft});
    const std::string path = folder_.Path() + "logo.pdf";
    PdfDevice::WriteFile(*builder.Finish(), path);

    EXPECT_NE(testing::ReadFile(path).find(jpeg), std::string::npos);
    std::vector<std::string> images =
        testing::ToolOutputLines(testing::RunProgram({"pdfimages", "-list", path}).value_or(""));
    // Two header lines plus one image line; in that line, words 3, 4 and 8 are the width, height
    // and encoding.
    ASSERT_EQ(images.size(), 3u);
    std::istringstream columns(images[2]);
    std::vector<std::string> words;
    for (std::string word; columns >> word;) {
        words.push_back(word);
    }
    ASSERT_GE(words.size(), 9u);
    EXPECT_EQ(words[3], "64");
    EXPECT_EQ(words[4], "40");
    EXPECT_EQ(words[8], "jpeg");
}

// What the player draws breaks where the measurer said: pdftotext gives back the measured lines.
TEST_F(PdfDeviceTest, DrawsTheLinesTheMeasurerBroke) {
    const std::string memo =
        "Inf. Contribuinte: Pedido 4471/2024. Mercadoria entregue em duas remessas; a segunda "
        "segue com a nota complementar. Duvidas: atendimento@empresa.com.br ou (11) 3333-4444.";
    TextRun run;
    run.box = {30, 30, 150, 200};
    run.text = memo;
    run.style = {{"Arial", 6}, HorizontalAlignment::Left, WordWrap::On};
    DocumentBuilder builder({300, 300}, measurer_);
    builder.Add(builder.AddPage(), run);
    auto document = builder.Finish();
    // Measures with the run's own line length, so the expected breaks are those the layout used.
    // Requiring more than three lines makes sure real wrapping is tested.
    TextMetrics metrics = document->Measurer().Measure(memo, run.style, run.LineLengthPoints());
    ASSERT_GT(metrics.LineCount(), 3u);

    const std::string path = folder_.Path() + "memo.pdf";
    PdfDevice::WriteFile(*document, path);
    const std::string text = testing::RunProgram({"pdftotext", "-raw", path, "-"}).value_or("");
    // -raw keeps content-stream order, so the drawn lines compare one to one with the measured
    // lines.
    std::vector<std::string> drawn = testing::ToolOutputLines(text);
    ASSERT_EQ(drawn.size(), metrics.LineCount()) << text;
    for (std::size_t index = 0; index < drawn.size(); ++index) {
        std::string measured =
            memo.substr(metrics.lines[index].startByte, metrics.lines[index].lengthBytes);
        // Trailing spaces are dropped from each measured line, because the tool's output lines
        // lose their trailing blanks.
        while (!measured.empty() && measured.back() == ' ') {
            measured.pop_back();
        }
        EXPECT_EQ(drawn[index], measured) << "line " << index;
    }
}

TEST_F(PdfDeviceTest, FailuresNameThePathAndLeaveNoFileBehind) {
    // A regular file used as a directory makes the path impossible to create, and the error must
    // name the full path.
    const std::string blocker = folder_.Write("plain-file", "x");
    const std::string unreachable = blocker + "/danfe.pdf";
    try {
        PdfDevice::WriteFile(*TwoPages(), unreachable);
        FAIL() << "wrote under a regular file";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(unreachable), std::string::npos) << error.Message();
    }

    // A document that cannot be written leaves the earlier file whole and no temporary file.
    const std::string existing = folder_.Write("danfe.pdf", "earlier version");
    // A builder with no pages added: writing it must fail and leave the earlier file's contents as
    // they were.
    DocumentBuilder builder({100, 100}, measurer_);
    try {
        PdfDevice::WriteFile(*builder.Finish(), existing);
        FAIL() << "wrote a document without pages";
    } catch (const ReportError& error) {
        EXPECT_NE(error.Message().find(existing), std::string::npos) << error.Message();
    }
    EXPECT_EQ(testing::ReadFile(existing), "earlier version");

    PdfDevice::WriteFile(*TwoPages(), existing);
    EXPECT_EQ(testing::ReadFile(existing).substr(0, 5), "%PDF-");
    // After the successful overwrite only the two files remain, so neither the failed write nor
    // the successful one leaves a temporary file in the folder.
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder_.Path())) {
        names.push_back(entry.path().filename().string());
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"danfe.pdf", "plain-file"}));
}

// The export follows a link to the file it names, keeps a private file private and never
// writes into a FIFO (which would hang the export or feed whoever reads it).
TEST_F(PdfDeviceTest, TheOutputPathIsTreatedAsTheUsersFile) {
    const std::string target = folder_.Write("kept/danfe.pdf", "earlier version");
    // The target is made private with mode 0600 before the export and must still be 0600
    // afterwards.
    ASSERT_EQ(::chmod(target.c_str(), 0600), 0);
    const std::string link = folder_.Path() + "link.pdf";
    std::filesystem::create_symlink("kept/danfe.pdf", link);
    const std::string fifo = folder_.Path() + "fifo.pdf";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);

    // Writing through the link must keep the link in place and replace the target's contents.
    PdfDevice::WriteFile(*TwoPages(), link);
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(testing::ReadFile(target).substr(0, 5), "%PDF-");
    EXPECT_EQ(std::filesystem::status(target).permissions(), std::filesystem::perms(0600));

    try {
        PdfDevice::WriteFile(*TwoPages(), fifo);
        // ADD_FAILURE rather than FAIL, so the FIFO check after the try block still runs.
        ADD_FAILURE() << "wrote into a FIFO";
    } catch (const ReportError& error) {
        // The exact message wraps the creation error inside the write error, and both name the
        // path.
        EXPECT_EQ(error.Message(), "Não foi possível gravar o arquivo PDF " + fifo +
                                       ": Não foi possível criar o arquivo \"" + fifo +
                                       "\". O caminho é um FIFO, não um arquivo comum.");
    }
    // The FIFO must survive as a FIFO and not be replaced by a regular file.
    EXPECT_TRUE(std::filesystem::is_fifo(fifo));
}

TEST_F(PdfDeviceTest, WritesToMemory) {
    // WriteToBytes takes no path. The header and the end-of-file marker show a complete file.
    std::string bytes = PdfDevice::WriteToBytes(*TwoPages());
    EXPECT_EQ(bytes.substr(0, 5), "%PDF-");
    EXPECT_NE(bytes.find("%%EOF"), std::string::npos);
}

}  // namespace
}  // namespace trevolan::report
