/*
 * Tests the dictionary converter, which turns pipe-separated text in C, D and R blocks into infNFe
 * XML using the header, detail and footer dictionaries of a templates folder. A helper class
 * writes small dictionaries to a temporary folder and converts a text written beside them. Other
 * helpers build a sample note and its expected XML, with the key computed independently. The tests
 * check tag output, key and check digit, the messages for malformed text or a missing dictionary,
 * and random notes validated against the shipped schemas.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "fixtures/test_support.h"
#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/tag_value.h"
#include "nfemodel/converters/nfe_conv_dic.h"
#include "nfemodel/schema_fixture.h"

namespace trevolan {
namespace {

// Small dictionaries whose nine ICMS variants each take a tag of their own.
class DicFolder {
public:
    DicFolder() {
        folder.Write("Conversor/dicCabecalho.txt",
                     "C|\r\ninfNFe Id*|\r\nide|cUF|mod|serie|nNF|cNF|dEmi|tpEmis|cDV|/ide|\r\n"
                     "emit|CNPJ|xNome|/emit|\r\ndest|CNPJ|cUF|/dest|\r\n");
        std::string detail = "D|\r\ndet nItem*|\r\nprod|cProd|xProd|/prod|\r\n";
        for (const char* variant : {"00", "10", "20", "30", "40", "51", "60", "70", "90"})
            detail += std::string("??|v") + variant + "|/??|\r\n";
        folder.Write("Conversor/dicDetalhe.txt", detail + "PIS|vPIS|/PIS|\r\n/det|\r\n");
        folder.Write("Conversor/dicRodape.txt", "R|\r\n/infNFe|\r\n");
    }

    // The text goes into the same folder as the dictionaries, and Converter runs with version 1.10
    // unless told otherwise.
    std::string Convert(const std::string& text, const std::string& versao = "1.10") {
        TvlxNFeConvDic converter;
        converter.SetDiretorioTemplates(folder.Path());
        converter.SetArquivo(folder.Write("nota.txt", text));
        return converter.Converter(true, versao);
    }

    testing::TemporaryFolder folder;
};

// The cNF and dEmi values here must match those passed to GeraChaveNFe30 in ExpectedNote, or the
// keys differ.
std::string Note(const std::string& nNF, const std::string& pis = "1.00") {
    return "C|\r\ninfNFe|\r\nide|35|55|1|" + nNF +
           "|123456789|2009-05-20|1||/ide|\r\n"
           "emit|99999999000191|A & B|/emit|\r\ndest|11222333000181|33|/dest|\r\n"
           "D|\r\n1|\r\nprod|001|/fundos|/prod|\r\nICMS40|x|/ICMS40|\r\nPIS|" +
           pis +
           "|/PIS|\r\n"
           "/det|\r\nR|\r\n/infNFe|\r\n";
}

// The check digit expected in cDV is the last of the key's 44 characters.
std::string ExpectedNote(const std::string& nNF, const std::string& pis = "1.00") {
    const std::string key =
        GeraChaveNFe30("2009-05-20", "35", "99999999000191", "55", "1", nNF, "123456789");
    return "<infNFe Id=\"NFe" + key +
           "\" versao=\"1.10\" ><ide><cUF>35</cUF><mod>55</mod>"
           "<serie>1</serie><nNF>" +
           nNF +
           "</nNF><cNF>123456789</cNF><dEmi>2009-05-20</dEmi>"
           "<tpEmis>1</tpEmis><cDV>" +
           key.substr(43) +
           "</cDV></ide><emit><CNPJ>99999999000191"
           "</CNPJ><xNome>A &amp; B</xNome></emit><dest><CNPJ>11222333000181</CNPJ><cUF>33</cUF>"
           "</dest><det nItem=\"1\"><prod><cProd>001</cProd><xProd>/fundos</xProd></prod><ICMS40>"
           "<v40>x</v40></ICMS40><PIS><vPIS>" +
           pis + "</vPIS></PIS></det></infNFe>";
}

TEST(DicConverterTest, WritesTagsKeyAndCheckDigitOfEachNote) {
    DicFolder dic;
    // The issuer's cUF and CNPJ make the key, not the recipient's; the ICMS40 line takes the
    // fifth variant and the line after it the PIS line; "&" is escaped and "/fundos" is text.
    EXPECT_EQ(dic.Convert(Note("42")), ExpectedNote("42"));
    // Every note gets its own key; a value holding asterisks keeps them.
    EXPECT_EQ(dic.Convert(Note("42") + "\r\n" + Note("43", "*****")),
              ExpectedNote("42") + ExpectedNote("43", "*****"));
    // A file that ends inside a detail block is accepted.
    EXPECT_EQ(dic.Convert("C|\r\nD|\r\n1|\r\n"), "<det nItem=\"1\">");
}

TEST(DicConverterTest, MalformedTextsFailWithTheLineOrBlockNamed) {
    struct Case {
        std::string text;
        std::string message;
    };
    const std::string noBlock =
        "Arquivo TXT inválido. Não foi possível identificar início de Bloco (C/D/R).";
    // Each text fails at a different point: an opening block that is not C, an empty line, a
    // header without a detail block or a note left without R. Others give a line that starts no
    // block, a prod line with five fields against the dictionary's four, or a line no detail
    // dictionary line matches.
    const Case cases[] = {
        {"D|\r\n", "O Arquivo deve ser iniciado com cabecalho - C."},
        {"\r\nC|\r\n", "Não é permitido iniciar Linha sem Caracter válido."},
        {"C|\r\nR|\r\n", "O Cabecalho deve possuir pelo menos um registro de detalhe - D."},
        {"C|\r\ninfNFe|\r\nide|35|55|1|42|1|2009-05-20|1||/ide|\r\nD|\r\nC|\r\n",
         "A NF: 42 não foi finalizada com o registro de Rodape - R"},
        {"C|\r\nD|\r\n1|\r\n\r\n", "A NF:  não foi finalizada com o registro de Rodape - R"},
        {Note("42") + "\r\n1|\r\n", noBlock},
        {Note("42") + "\r\n\r\n", "Não é permitido iniciar Linha sem Caracter válido."},
        {"1|\r\n", noBlock},
        {"C|\r\nD|\r\n1|\r\nprod|001|Caneta|/prod|x|\r\n",
         "prod|001|Caneta|/prod|x|\rPossui 5.\rQuando deveria ter: 4"},
        {"C|\r\nD|\r\n1|\r\nprod|1|2|/prod|\r\nICMS40|x|/ICMS40|\r\nPIS|1|/PIS|\r\n/det|\r\nx|\r\n",
         "Arquivo TXT inválido. A linha não corresponde a nenhuma linha do dicionário do bloco: "
         "x|"},
    };
    DicFolder dic;
    for (const Case& c : cases) {
        try {
            dic.Convert(c.text);
            ADD_FAILURE() << "no exception: " << c.text;
        } catch (const EvlxNFeCheckTXT& error) {
            EXPECT_EQ(error.Message(), c.message) << c.text;
        }
    }
}

TEST(DicConverterTest, ADictionaryThatCannotBeLoadedIsNamedByItsBlock) {
    DicFolder dic;
    // Removing only the footer dictionary makes loading fail, and the message names its block as
    // "R|".
    std::filesystem::remove(dic.folder.Path() + "Conversor/dicRodape.txt");
    try {
        dic.Convert(Note("1"));
        FAIL() << "no exception";
    } catch (const EvlxNFeCheckTXT& error) {
        EXPECT_EQ(error.Message(), "Não foi possível carregar o dicionário para o layout R|");
    }
}

// The notes of a batch text, one infNFe each.
std::vector<std::string> SplitNotes(const std::string& batch) {
    std::vector<std::string> notes;
    for (std::size_t begin = batch.find("<infNFe"); begin != std::string::npos;) {
        // Adding 9 moves the end past "</infNFe>", which is nine characters long.
        const std::size_t end = batch.find("</infNFe>", begin) + 9;
        notes.push_back(batch.substr(begin, end - begin));
        begin = batch.find("<infNFe", end);
    }
    return notes;
}

TEST(DicConverterTest, RandomNotesOfTheShippedTemplatesAreValidNotesWithTheirOwnNumbers) {
    struct Case {
        const char* folder;
        const char* versao;
        TVersaoManual manual;
        const char* schema;
    };
    // Each manual version is paired with its folder, version string, key rules and schema, so the
    // keys are checked with the rules of the same version.
    for (const Case& c : {Case{"vm30", "1.10", TVersaoManual::vm30, "vm30/nfe_v1.10.xsd"},
                          Case{"vm40", "2.00", TVersaoManual::vm40, "vm40/nfe_v2.00.xsd"}}) {
        TvlxNFeConvDic converter;
        converter.SetDiretorioTemplates(testing::SourceFolder() + "data/Templates/" + c.folder);
        // A fixed seed makes the three notes the same on every run.
        converter.SetSemente(7);
        const std::vector<std::string> notes =
            SplitNotes(converter.GeraNFs_Random(3, "035", "99999999000191", c.versao));
        ASSERT_EQ(notes.size(), 3u) << c.folder;
        std::set<std::string> numbers;
        for (const std::string& note : notes) {
            const std::string id = note.substr(note.find("Id=\"NFe") + 7, 44);
            EXPECT_TRUE(ValidaDigitoChaveNFe(id, c.manual)) << note;
            TvlxDecodeChaveNFe key;
            DecodificaChaveNFe(id, c.manual, key);
            EXPECT_EQ(key.cUF + key.CNPJ, "3599999999000191");
            numbers.insert(ExtraiValorTag("nNF", note));
            // The number is compared as an integer because the key pads it with zeros and the tag
            // may not.
            EXPECT_EQ(std::stoi(key.nNF), std::stoi(ExtraiValorTag("nNF", note)));
            EXPECT_NE(note.find("versao=\"" + std::string(c.versao) + "\""), std::string::npos);
            EXPECT_EQ(testing::SchemaVerdict(note, c.schema), "") << note;
        }
        // The three notes must all have different numbers.
        EXPECT_EQ(numbers.size(), 3u) << c.folder;
    }
}

TEST(DicConverterTest, RandomNotesRefuseBadArguments) {
    struct Case {
        int quantity;
        const char* uf;
        const char* cnpj;
        const char* message;
    };
    // Each case spoils one argument: zero notes, a UF given as letters, or a CNPJ of 13 digits.
    // The messages keep their trailing space.
    const Case cases[] = {
        {0, "35", "99999999000191", "Quantidade de Nfs Inválido "},
        {1, "SP", "99999999000191", "Valor para UF inválido. "},
        {1, "35", "9999999900019", "CNPJ deve conter 14 dígitos. "},
    };
    TvlxNFeConvDic converter;
    converter.SetDiretorioTemplates(testing::SourceFolder() + "data/Templates/vm40");
    for (const Case& c : cases) {
        try {
            converter.GeraNFs_Random(c.quantity, c.uf, c.cnpj, "2.00");
            ADD_FAILURE() << "no exception: " << c.message;
        } catch (const EvlxNFeCheckTXT& error) {
            EXPECT_EQ(error.Message(), c.message);
        }
    }
}

}  // namespace
}  // namespace trevolan
