#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_document.h"
#include "nfemodel/layout200_fixture.h"
#include "nfemodel/converters/converter_text.h"
#include "nfemodel/converters/nfe_conv_dic.h"
#include "nfemodel/converters/nfe_converter.h"
#include "platform/exception.h"
#include "platform/text.h"

namespace trevolan {
namespace {

// Outside invoice texts of the three layouts with a hostile value in place of a name, or hostile
// as a whole. Every one must either be refused with one of our exceptions or give notes that are
// well-formed XML without a document type declaration; none may read another file.
class HostileConvertersTest : public ::testing::Test {
protected:
    // The outcome of a conversion: "refused" (our exception with a message) or "handled"; any
    // other outcome fails the test.
    std::string Outcome(const std::string& input, TLayoutConvKind layout) {
        std::string lote;
        try {
            lote = Convert(input, layout);
        } catch (const Exception& error) {
            EXPECT_FALSE(error.Message().empty());
            return "refused";
        }
        for (const std::string& note : testing::NonEmptyLines(lote)) {
            EXPECT_EQ(note.find("<!DOCTYPE"), std::string::npos) << note.substr(0, 200);
            EXPECT_EQ(note.find("root:x:0"), std::string::npos) << "another file was read";
            TvlxCustomXML document;
            EXPECT_TRUE(document.LoadXml(note)) << note.substr(0, 200);
        }
        return "handled";
    }

    // The dictionary layout through its own object, which takes the shipped dictionaries from
    // the templates folder it is given (the converter's entry reads the program folder's).
    std::string Convert(const std::string& input, TLayoutConvKind layout) {
        const std::string templates = testing::SourceFolder() + "data/Templates/vm40";
        if (layout == TLayoutConvKind::lkTXTDic) {
            TvlxNFeConvDic converter;
            converter.SetDiretorioTemplates(templates);
            converter.SetArquivo(NomeiaArquivoExistente(input) || input.starts_with("/dev/")
                                     ? input
                                     : folder_.Write("nota.txt", input));
            return converter.Converter(true, "2.00");
        }
        TvlxNFeConverter converter;
        converter.SetDiretorioTemplates(templates);
        return converter.ConvertToXml(input, "2.00", layout, TVersaoEsquema::pl_006j);
    }

    // The shipped test note of each layout, its issuer's name replaced by the value.
    static std::string Note(TLayoutConvKind layout, const std::string& value) {
        switch (layout) {
            case TLayoutConvKind::lkTXTRec:
                return "A|2.00|NFe|\nB|35|00001234|Venda|0|55|1|1|2010-05-20|||1|3550308|1|1|0|2|1|"
                       "0|1.0|||\nC|" +
                       value +
                       "||123456789012||||3|\nC02|99999999000191|\n"
                       "C05|Rua A|1||Centro|3550308|Sao Paulo|SP|01001000||||\n"
                       "E|Destino SA|ISENTO|||\nE02|11222333000181|\n"
                       "E05|Rua B|2||Bairro|3304557|Rio de "
                       "Janeiro|RJ||||\nH|1||\nI|P1||Produto|30049099||5102|UN|2.0000|10.0000|20."
                       "00||UN|2.0000|"
                       "10.0000|||||1|||\nM|\nN|\nN06|0|40|||\nQ|\nQ04|07|\nS|\nS04|07|\n"
                       "W|\nW02|0.00|0.00|0.00|0.00|20.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|0.00|"
                       "20.00|\nX|0|\n";
            case TLayoutConvKind::lkTXTDataSet: {
                testing::Tx2Recorder recorder;
                recorder.Incluir();
                testing::FillMinimalHeader200(recorder);
                testing::AddMinimalItem200(recorder, "1");
                recorder.Campo("xNome_C03").SetValue(value);
                recorder.Salvar();
                return recorder.text;
            }
            case TLayoutConvKind::lkTXTDic:
                break;
        }
        std::string note = testing::ReadFile(testing::SourceFolder() +
                                             "data/Templates/vm40/Conversor/template.txt");
        for (const auto& [from, to] : {std::pair<std::string, std::string>{"%UF", "35"},
                                       {"%CNPJ", "99999999000191"},
                                       {"%nNF", "1"},
                                       {"Emitente Ltda", value}})
            note = ReplaceAll(note, from, to);
        return note;
    }

    testing::TemporaryFolder folder_;
};

const TLayoutConvKind kLayouts[] = {TLayoutConvKind::lkTXTRec, TLayoutConvKind::lkTXTDataSet,
                                    TLayoutConvKind::lkTXTDic};

std::string LayoutName(TLayoutConvKind layout) {
    switch (layout) {
        case TLayoutConvKind::lkTXTRec:
            return "TXT";
        case TLayoutConvKind::lkTXTDataSet:
            return "TX2";
        case TLayoutConvKind::lkTXTDic:
            return "dictionary";
    }
    return "?";
}

TEST_F(HostileConvertersTest, HostileValuesAreEscapedOrRefused) {
    const std::string values[] = {
        "<!DOCTYPE n [<!ENTITY e SYSTEM \"file:///etc/passwd\">]>&e;",
        "</xNome><xNome>dois</xNome><x a='",
        "&e; &amp; &#0; &#xD800;",
        std::string(5000, '<') + "a" + std::string(5000, '>'),
        "inv\xC3\x28lido \xFF\xFE \xED\xA0\x80",
        "controle \x01\x08\x0B\x1B\x7F",
        std::string("nulo \0 depois", 13),
        std::string(100000, 'A'),
        "../../../../etc/passwd",
        "/etc/passwd",
        "/dev/zero",
    };
    for (TLayoutConvKind layout : kLayouts)
        for (const std::string& value : values) {
            SCOPED_TRACE(LayoutName(layout) + ": " + value.substr(0, 40));
            Outcome(Note(layout, value), layout);
        }
}

// The dictionary layout writes some values as tags ("??" in the dictionary); a value there that
// is not an element name would write markup of the text's choosing.
TEST_F(HostileConvertersTest, MarkupValuesOfTheDictionaryLayoutMustBeElementNames) {
    const std::string note = Note(TLayoutConvKind::lkTXTDic, "Emitente");
    for (const std::string& tag :
         {std::string("!DOCTYPE x [<!ENTITY e SYSTEM \"file:///etc/passwd\">]"),
          std::string("ICMS40 a=\"1\""), std::string("ICMS40><evil/"), std::string("/ICMS40><x")}) {
        const std::string hostile =
            ReplaceAll(note, "ICMS40|0|40|||/ICMS40|", tag + "|0|40|||/ICMS40|");
        EXPECT_EQ(Outcome(hostile, TLayoutConvKind::lkTXTDic), "refused") << tag;
    }
}

TEST_F(HostileConvertersTest, WholeInputsThatAreHostile) {
    for (TLayoutConvKind layout : kLayouts) {
        SCOPED_TRACE(LayoutName(layout));
        // A record count that lies, and thousands of empty notes.
        Outcome("NOTAFISCAL|1000000000\n" + Note(layout, "Emitente"), layout);
        Outcome(std::string(20000, '\n'), layout);
        Outcome(std::string("\0\0\0|\0|", 6), layout);
        Outcome("\xEF\xBB\xBF" + Note(layout, "Emitente"), layout);
        // 50 MB in one line: read once, refused or converted, never held twice over.
        Outcome(Note(layout, std::string(50 * 1024 * 1024, 'x')), layout);
    }
}

// The TXT and TX2 converters take a file name or the text itself and read a name only when it
// is a regular file; the dictionary converter is given a file name and refuses anything else.
TEST_F(HostileConvertersTest, NamesOfDevicesAndFoldersAreNeverRead) {
    for (TLayoutConvKind layout : kLayouts)
        for (const char* name : {"/dev/zero", "/dev/stdin", "/dev/null", "/", "../"}) {
            const std::string outcome = Outcome(name, layout);
            if (layout == TLayoutConvKind::lkTXTDic) {
                EXPECT_EQ(outcome, "refused") << name;
            }
        }
}

}  // namespace
}  // namespace trevolan
