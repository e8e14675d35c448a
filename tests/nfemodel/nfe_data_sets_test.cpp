#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "fixtures/nfe_fixture.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/schema_validator.h"
#include "nfemodel/layout200_fixture.h"
#include "nfemodel/nfe_data_sets.h"
#include "nfemodel/rules/rule_clock.h"
#include "nfemodel/schema_fixture.h"

namespace trevolan {
namespace {

using testing::Element;
using testing::Fill;

template <class Exception, class Action>
std::string MessageOf(Action action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "(nothing raised)";
}

// The shipped 1.10 dictionary with record positions added to a few fields.
const std::string& DictionaryWithPositions() {
    static const testing::TemporaryFolder folder;
    static const std::string path = [] {
        std::string text = testing::ReadFile(testing::ShippedDictionary110());
        const std::pair<const char*, const char*> positions[] = {
            {"natOp_B04", "Q=9"},      {"indPag_B05", "Q=9,R=1"}, {"xNome_C03", "C=2,X=5"},
            {"xFant_C04", "C=3, X=6"}, {"xLgr_C06", "q=9"},
        };
        for (const auto& [field, rec] : positions) {
            const std::string name = "nome=\"" + std::string(field) + "\"";
            const std::size_t at = text.find(name);
            // The shipped positions of the field give way to the test's.
            const std::size_t shipped = text.find(" rec=\"", at);
            if (shipped < text.find("/>", at))
                text.erase(shipped, text.find('"', shipped + 6) + 1 - shipped);
            text.replace(at, name.size(), name + " rec=\"" + rec + "\"");
        }
        return folder.Write("NFeDataSetsPosicoes.xml", text);
    }();
    return path;
}

TEST(NFeDataSetsTest, FindsAFieldByItsRecordPosition) {
    TvlxNFeDataSets facade;
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { facade.Campo("C", 2); }),
              "Não existem DataSets carregados. Verifique se o XMLDicionário foi informado.");
    facade.SetXMLDicionario(DictionaryWithPositions());

    struct Case {
        const char* group;
        int position;
        const char* field;
    };
    const Case cases[] = {
        {"A", 2, "versao_A02"},
        {"c", 2, "xNome_C03"},
        {"X", 5, "xNome_C03"},
        {"C", 3, "xFant_C04"},
        // The first part in dictionary order wins, then the first field of the part.
        {"Q", 9, "natOp_B04"},
        {"r", 1, "indPag_B05"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(facade.Campo(c.group, c.position).Name(), c.field) << c.group << c.position;

    // Items are not trimmed: " X=6" is not X=6.
    EXPECT_EQ(MessageOf<EvlxDataSetFieldNotFoundException>([&] { facade.Campo("X", 6); }),
              "Não foi encontrado campo configurado para o Grupo X na posição 6");
    EXPECT_EQ(MessageOf<EvlxNFeCheckParams>([&] { facade.Campo("", 2); }),
              "O Grupo deve ser informado para encontrar o campo desejado.");
    // Looked up by name, the same field.
    EXPECT_EQ(&facade.Campo("xnome_c03"), &facade.Campo("C", 2));
}

TEST(NFeDataSetsTest, EveryAssignmentStartsFromAnEmptyDocumentObject) {
    TvlxNFeDataSets facade;
    EXPECT_EQ(facade.GetVersaoEsquema(), TVersaoEsquema::pl_005a);
    EXPECT_EQ(facade.A(), nullptr);
    EXPECT_EQ(facade.Z(), nullptr);
    EXPECT_TRUE(facade.ListDataSets().empty());

    // Given only a dictionary, the facade writes as pl_005a: a nine-digit cNF.
    facade.SetXMLDicionario(testing::ShippedDictionary110());
    ASSERT_NE(facade.B(), nullptr);
    EXPECT_EQ(facade.B()->Name(), "B");
    facade.Incluir();
    EXPECT_EQ(facade.State(), DatasetState::Insert);
    testing::FillMinimalHeader(facade);
    testing::AddMinimalItem(facade, "1", "P1");
    EXPECT_EQ(facade.StateItem(), DatasetState::Browse);
    facade.Salvar();
    EXPECT_EQ(facade.State(), DatasetState::Browse);
    ASSERT_EQ(facade.GetLoteNFe().size(), 1u);
    EXPECT_NE(facade.GetLoteNFe()[0].find("<cNF>000000123</cNF>"), std::string::npos);

    // The same name again: a new object, the batch gone.
    facade.SetXMLDicionario(testing::ShippedDictionary110());
    EXPECT_TRUE(facade.GetLoteNFe().empty());
    EXPECT_FALSE(facade.ListDataSets().empty());

    facade.SetLoteNFe({"<infNFe/>"});
    facade.SetVersaoEsquema(TVersaoEsquema::pl_006j);
    EXPECT_TRUE(facade.GetLoteNFe().empty());
    EXPECT_EQ(facade.A(), nullptr);
    EXPECT_EQ(facade.GetXMLDicionario(), "");
}

// A one-item note of the package, by its dictionary.
std::string NoteOf(TVersaoEsquema package, const testing::FieldValues& item) {
    TvlxNFeDataSets facade;
    facade.SetVersaoEsquema(package);
    const bool layout200 = VersaoEsquemaParaManual(package) == TVersaoManual::vm40;
    facade.SetXMLDicionario(layout200 ? testing::ShippedDictionary200()
                                      : testing::ShippedDictionary110());
    facade.Incluir();
    if (layout200) {
        testing::FillMinimalHeader200(facade);
        testing::AddMinimalItem200(facade, "1", item);
    } else {
        testing::FillMinimalHeader(facade);
        testing::AddMinimalItem(facade, "1", "P1", item);
    }
    facade.Salvar();
    return facade.GetLoteNFe().at(0);
}

TEST(NFeDataSetsTest, EachSchemaPackageWritesItsOwnVariant) {
    const std::string wholeRecord =
        "<ICMS><ICMS40><orig>0</orig><CST>41</CST><vBC>5.00</vBC></ICMS40></ICMS>";
    const std::string byTemplate = "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>";
    const std::string otherOperations =
        "<PIS><PISOutr><CST>50</CST><vBC>5.00</vBC></PISOutr></PIS>";
    struct Case {
        TVersaoEsquema package;
        std::string icms;
        std::string pis;
        const char* cnf;
    };
    const Case cases[] = {
        {TVersaoEsquema::pl_005a, wholeRecord, "<PIS></PIS>", "<cNF>000000123</cNF>"},
        {TVersaoEsquema::pl_005b, wholeRecord, "<PIS></PIS>", "<cNF>000000123</cNF>"},
        {TVersaoEsquema::pl_005c, byTemplate, "<PIS></PIS>", "<cNF>000000123</cNF>"},
        {TVersaoEsquema::pl_005d, byTemplate, "<PIS></PIS>", "<cNF>000000123</cNF>"},
        {TVersaoEsquema::pl_005f, byTemplate, otherOperations, "<cNF>000000123</cNF>"},
        {TVersaoEsquema::pl_006e, byTemplate, "<PIS></PIS>", "<cNF>00000123</cNF>"},
        {TVersaoEsquema::pl_006f, byTemplate, "<PIS></PIS>", "<cNF>00000123</cNF>"},
        {TVersaoEsquema::pl_006g, byTemplate, otherOperations, "<cNF>00000123</cNF>"},
        {TVersaoEsquema::pl_006i, byTemplate, otherOperations, "<cNF>00000123</cNF>"},
        {TVersaoEsquema::pl_006j, byTemplate, otherOperations, "<cNF>00000123</cNF>"},
    };
    for (const Case& c : cases) {
        const std::string note = NoteOf(
            c.package,
            {{"CST_N12", "41"}, {"vBC_N15", "5.00"}, {"CST_Q06", "50"}, {"vBC_Q07", "5.00"}});
        const int ordinal = static_cast<int>(c.package);
        EXPECT_EQ(Element(note, "ICMS"), c.icms) << ordinal;
        EXPECT_EQ(Element(note, "PIS"), c.pis) << ordinal;
        EXPECT_NE(note.find(c.cnf), std::string::npos) << ordinal;
    }
}

// A pl_006j facade holding a minimal note, not yet saved.
void StartNote200(TvlxNFeDataSets& facade, const testing::FieldValues& header) {
    facade.SetVersaoEsquema(TVersaoEsquema::pl_006j);
    facade.SetXMLDicionario(testing::ShippedDictionary200());
    facade.Incluir();
    testing::FillMinimalHeader200(facade);
    Fill(facade, header);
    testing::AddMinimalItem200(facade, "1");
}

TEST(NFeDataSetsTest, RulesRunAroundTheSave) {
    // The own rules run before the note is written: the default version of the issuing
    // program appears in the XML, unless the rule is excepted or the switch is off.
    struct Case {
        bool korva;
        const char* exceptions;
        bool written;
    };
    for (const Case& c :
         {Case{true, "", true}, Case{true, "Korva4", false}, Case{false, "", false}}) {
        TvlxNFeDataSets facade;
        StartNote200(facade, {{"verProc_B27", ""}});
        facade.SetValidaRegrasNegocioKorva(c.korva);
        facade.SetExcecoesDeRegras(c.exceptions);
        facade.Salvar();
        EXPECT_EQ(facade.GetLoteNFe().at(0).find("<verProc>1.0</verProc>") != std::string::npos,
                  c.written)
            << c.korva << " " << c.exceptions;
    }

    // A published rule that fails raises after the note joined the batch.
    TvlxNFeDataSets facade;
    StartNote200(facade, {{"serie_B07", "890"}});
    facade.SetValidaRegrasNegocio(true);
    EXPECT_EQ(MessageOf<EvlxNFeRuleException>([&] { facade.Salvar(); }),
              "[GB07]: 266 - Rejeição: Série utilizada fora da faixa permitida no WebService "
              "(0-899).\r\nVerifique o Campo: serie_B07");
    EXPECT_EQ(facade.GetLoteNFe().size(), 1u);

    // With both switches off, the same note only saves.
    facade.SetValidaRegrasNegocio(false);
    facade.Incluir();
    testing::FillMinimalHeader200(facade);
    Fill(facade, {{"serie_B07", "890"}});
    testing::AddMinimalItem200(facade, "1");
    EXPECT_NO_THROW(facade.Salvar());
    EXPECT_EQ(facade.GetLoteNFe().size(), 2u);
}

// Characters that XML cannot hold are left out of the note; bytes that are not UTF-8 stop the
// save with a message naming the field, and the batch stays as it was.
TEST(NFeDataSetsTest, TheWriterOnlyWritesWellFormedNotes) {
    struct Case {
        const char* value;
        const char* written;  // nullptr: refused
    };
    const Case cases[] = {
        {"Loja\xEF\xBF\xBE"
         "Um",
         "<xNome>LojaUm</xNome>"},
        {"\xEF\xBF\xBF"
         "Do\x01is\x1F",
         "<xNome>Dois</xNome>"},
        {"A & B <C> \xEF\xBF\xBD", "<xNome>A &amp; B &lt;C&gt; \xEF\xBF\xBD</xNome>"},
        {"Jos\xE9", nullptr},  // Latin-1
        {"\xED\xA0\x80"
         "x",
         nullptr},              // a UTF-16 surrogate
        {"\xC0\xAF", nullptr},  // "/" in two bytes
        {"Tr\xC3", nullptr},    // cut short
    };
    for (const Case& c : cases) {
        TvlxNFeDataSets facade;
        StartNote200(facade, {{"xNome_E04", c.value}});
        if (c.written == nullptr) {
            EXPECT_EQ(MessageOf<EvlxDataSetException>([&] { facade.Salvar(); }),
                      "O Campo [xNome_E04] referente a [Razão social ou nome] contém texto que "
                      "não está em UTF-8 válido.");
            EXPECT_TRUE(facade.GetLoteNFe().empty());
            continue;
        }
        facade.Salvar();
        const std::string& note = facade.GetLoteNFe().at(0);
        EXPECT_NE(note.find(c.written), std::string::npos) << note;
        EXPECT_TRUE(testing::WellFormedForXmllint(note)) << note;
    }
}

std::string Today() {
    const LocalDateTime now = LocalNow();
    char text[16];  // room for any year the calendar type holds, sign included
    std::snprintf(text, sizeof text, "%04d-%02u-%02u", static_cast<int>(now.date.year()),
                  static_cast<unsigned>(now.date.month()), static_cast<unsigned>(now.date.day()));
    return text;
}

TEST(NFeDataSetsTest, ACleanFullyFilledPl006NotePassesEveryRuleAndTheSchema) {
    TvlxNFeDataSets facade;
    facade.SetVersaoEsquema(TVersaoEsquema::pl_006j);
    facade.SetXMLDicionario(testing::ShippedDictionary200());
    facade.SetValidaRegrasNegocioKorva(true);
    facade.SetValidaRegrasNegocio(true);
    const std::string today = Today();
    testing::FillFullNote200(facade, today);
    // Filled by record position too.
    facade.Campo("A", 2).SetValue("2.00");
    facade.Campo("a", 3).SetValue("");
    ASSERT_NO_THROW(facade.Salvar());
    ASSERT_EQ(facade.GetLoteNFe().size(), 1u);
    const std::string infNFe = facade.GetLoteNFe()[0];
    EXPECT_NE(infNFe.find("<dEmi>" + today + "</dEmi>"), std::string::npos);
    // The rules did read this note: one total off by more than the tolerance breaks it.
    testing::FillFullNote200(facade, today);
    facade.Campo("vICMS_W04").SetValue("3.41");
    EXPECT_EQ(MessageOf<EvlxNFeRuleException>([&] { facade.Salvar(); }),
              "[GW04]: 532 - Rejeição: Total do ICMS difere do somatório dos itens.\r\n"
              "Verifique o Campo: ");

    const std::string nfe =
        "<NFe xmlns=\"http://www.portalfiscal.inf.br/nfe\">" + infNFe + "</NFe>";
    EXPECT_EQ(ValidateXmlWithSchema(testing::SignNFeXml(nfe), "http://www.portalfiscal.inf.br/nfe",
                                    testing::ShippedSchemasFolder() + "vm40/nfe_v2.00.xsd"),
              "");
}

}  // namespace
}  // namespace trevolan
