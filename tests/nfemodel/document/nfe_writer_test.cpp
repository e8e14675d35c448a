/*
 * Tests the NF-e writer of TvlxDS_pl005a, filled field by field through the note builder helpers
 * and the shipped dictionaries. Incluir opens a note, IncluirItem and IncluirPart add records, and
 * Salvar posts what is pending, checks it, writes the note's XML and appends it to the batch
 * returned by GetLoteNFe. The tests check the exact XML of a minimal note and its access key, and
 * how the note and item states change. They cover the checks made on posting, and show that a
 * failed dictionary load changes nothing. Further tests cover repeated and optional header groups,
 * the order of items and their groups, and the tax subgroup chosen by each code.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "foundation/exceptions/exceptions.h"
#include "foundation/nfe/access_key.h"
#include "nfemodel/dictionary_fixture.h"
#include "nfemodel/layout200_fixture.h"
#include "nfemodel/note_builder.h"

namespace trevolan {
namespace {

using testing::AddMinimalItem;
using testing::Element;
using testing::Fill;
using testing::FillMinimalHeader;
using testing::ItemXml;
using testing::LoadedDocument;

// The Id is "NFe" followed by the 44-character access key that the writer computes from the header
// fields.
constexpr const char* kMinimalNote =
    "<infNFe Id=\"NFe35090599999999000191550010000012340000001230\" versao=\"1.10\">"
    "<ide><cUF>35</cUF><cNF>000000123</cNF><natOp>Venda</natOp><indPag>0</indPag><mod>55</mod>"
    "<serie>1</serie><nNF>1234</nNF><dEmi>2009-05-20</dEmi><tpNF>1</tpNF><cMunFG>3550308</cMunFG>"
    "<tpImp>1</tpImp><tpEmis>1</tpEmis><cDV>0</cDV><tpAmb>2</tpAmb><finNFe>1</finNFe>"
    "<procEmi>0</procEmi><verProc>1.0</verProc></ide>"
    "<emit><CNPJ>99999999000191</CNPJ><xNome>Emitente Ltda</xNome><enderEmit><xLgr>Rua A</xLgr>"
    "<nro>1</nro><xBairro>Centro</xBairro><cMun>3550308</cMun><xMun>Sao Paulo</xMun><UF>SP</UF>"
    "</enderEmit><IE>123456789012</IE></emit>"
    "<dest><CNPJ>11222333000181</CNPJ><xNome>Destino SA</xNome><enderDest><xLgr>Rua B</xLgr>"
    "<nro>2</nro><xBairro>Bairro</xBairro><cMun>3304557</cMun><xMun>Rio de Janeiro</xMun>"
    "<UF>RJ</UF></enderDest><IE>ISENTO</IE></dest>"
    "<det nItem=\"1\"><prod><cProd>P1</cProd><cEAN></cEAN><xProd>Produto</xProd><CFOP>5102</CFOP>"
    "<uCom>UN</uCom><qCom>2.0000</qCom><vUnCom>10.0000</vUnCom><vProd>20.00</vProd>"
    "<cEANTrib></cEANTrib><uTrib>UN</uTrib><qTrib>2.0000</qTrib><vUnTrib>10.0000</vUnTrib>"
    "</prod><imposto><ICMS><ICMS40><orig>0</orig><CST>40</CST></ICMS40></ICMS>"
    "<PIS><PISNT><CST>07</CST></PISNT></PIS><COFINS><COFINSNT><CST>07</CST></COFINSNT></COFINS>"
    "</imposto></det>"
    "<total><ICMSTot><vBC>0.00</vBC><vICMS>0.00</vICMS><vBCST>0.00</vBCST><vST>0.00</vST>"
    "<vProd>20.00</vProd><vFrete>0.00</vFrete><vSeg>0.00</vSeg><vDesc>0.00</vDesc><vII>0.00</vII>"
    "<vIPI>0.00</vIPI><vPIS>0.00</vPIS><vCOFINS>0.00</vCOFINS><vOutro>0.00</vOutro>"
    "<vNF>20.00</vNF></ICMSTot></total><transp><modFrete>0</modFrete></transp></infNFe>";

// Returns what() of an Exception thrown by action, or "" when it returns normally; other exception
// types pass through.
std::string ExceptionText(const std::function<void()>& action) {
    try {
        action();
    } catch (const Exception& error) {
        return error.what();
    }
    return "";
}

TEST(NFeWriterTest, WritesAMinimalNoteWithItsAccessKey) {
    auto document = LoadedDocument();
    document->Incluir();
    EXPECT_EQ(document->State(), DatasetState::Insert);
    FillMinimalHeader(*document);
    AddMinimalItem(*document, "1", "P1");
    // Salvar posts the pending note and item, writes the XML into the batch and sets the state
    // back to Browse.
    document->Salvar();
    EXPECT_EQ(document->State(), DatasetState::Browse);
    ASSERT_EQ(document->GetLoteNFe().size(), 1u);
    EXPECT_EQ(document->GetLoteNFe()[0], kMinimalNote);

    // The key is made of the note's own parts, in the right places.
    const std::string id = document->Campo("Id_A03").Value();
    ASSERT_EQ(id.size(), 47u);
    // The Id has 47 characters, so dropping "NFe" leaves the 44-character key.
    const std::string key = id.substr(3);
    TvlxDecodeChaveNFe decoded;
    // The decoded parts must match the note's own fields, padded: series 1 as "001" and nNF 1234
    // as "000001234". The check digit is the key's last character.
    DecodificaChaveNFe(key, TVersaoManual::vm30, decoded);
    EXPECT_EQ(decoded.cUF, "35");
    EXPECT_EQ(decoded.AAMM, "0905");
    EXPECT_EQ(decoded.CNPJ, "99999999000191");
    EXPECT_EQ(decoded.Modelo, "55");
    EXPECT_EQ(decoded.Serie, "001");
    EXPECT_EQ(decoded.nNF, "000001234");
    EXPECT_EQ(decoded.cNF, "000000123");
    EXPECT_TRUE(ValidaDigitoChaveNFe(key, TVersaoManual::vm30));
    EXPECT_EQ(document->Campo("cDV_B23").Value(), key.substr(43));
    EXPECT_EQ(document->Campo("cNF_B03").Value(), "000000123");
}

TEST(NFeWriterTest, KeepsEveryNoteInTheBatchAndTheStatesOfNoteAndItem) {
    auto document = LoadedDocument();
    document->Incluir();
    FillMinimalHeader(*document);
    document->IncluirItem();
    EXPECT_EQ(document->StateItem(), DatasetState::Insert);
    // A second IncluirItem while an item is pending throws instead of posting the first one.
    EXPECT_EQ(ExceptionText([&] { document->IncluirItem(); }), "Item não salvo");
    Fill(*document, {{"nItem_H02", "1"},
                     {"cProd_I02", "A"},
                     {"xProd_I04", "Produto"},
                     {"CFOP_I08", "5102"},
                     {"uCom_I09", "UN"},
                     {"qCom_I10", "1.0000"},
                     {"vUnCom_I10a", "1.0000"},
                     {"vProd_I11", "1.00"},
                     {"uTrib_I13", "UN"},
                     {"qTrib_I14", "1.0000"},
                     {"vUnTrib_I14a", "1.0000"}});
    document->Salvar();  // posts the open item
    EXPECT_EQ(document->StateItem(), DatasetState::Browse);
    EXPECT_NE(document->GetLoteNFe()[0].find("<cProd>A</cProd>"), std::string::npos);

    // A second note; a third is abandoned half-filled without any check.
    document->Incluir();
    FillMinimalHeader(*document);
    // Filled after FillMinimalHeader, so it overrides the note number.
    Fill(*document, {{"nNF_B08", "1235"}});
    AddMinimalItem(*document, "1", "B");
    document->Salvar();
    document->Incluir();
    document->IncluirItem();
    Fill(*document, {{"orig_N11", "7"}});
    // Cancelar discards the pending note and its item without checks; both states return to Browse
    // and the batch keeps two notes.
    EXPECT_NO_THROW(document->Cancelar());
    EXPECT_EQ(document->State(), DatasetState::Browse);
    EXPECT_EQ(document->StateItem(), DatasetState::Browse);

    ASSERT_EQ(document->GetLoteNFe().size(), 2u);
    EXPECT_NE(document->GetLoteNFe()[1].find("<nNF>1235</nNF>"), std::string::npos);
    document->Incluir();
    // Notes took handles 1 and 2, and the cancelled one took 3, so the next note is 4.
    EXPECT_EQ(document->FindDataSet("A").FieldValue("handle"), "4") << "counters survive";

    // SetLoteNFe replaces the batch as a whole.
    document->SetLoteNFe({"kept"});
    EXPECT_EQ(document->GetLoteNFe(), std::vector<std::string>{"kept"});
}

TEST(NFeWriterTest, ChecksWhatIsPostedAndKeepsTheNoteOpenOnFailure) {
    auto document = LoadedDocument();
    document->Incluir();
    FillMinimalHeader(*document);
    // An item without product data fails its mandatory check instead of writing an empty prod.
    document->IncluirItem();
    Fill(*document, {{"nItem_H02", "1"}, {"CST_N12", "40"}});
    // With no product data, SalvarItem stops at the first required product field; an empty dica
    // leaves the message ending in "Dica: ".
    EXPECT_EQ(ExceptionText([&] { document->SalvarItem(); }),
              "O Campo [cProd_I02] referente a [Código do produto] deve ser preenchido.\r\nDica: ");
    // Drops the note and the failed item so the next Incluir starts clean.
    document->Cancelar();

    document->Incluir();
    FillMinimalHeader(*document);
    // There are two faults, and Salvar reports one at a time: first the required natOp, then, once
    // that is filled, tpNF outside its allowed values. The note stays in Insert in between.
    Fill(*document, {{"natOp_B04", ""}, {"tpNF_B11", "7"}});
    AddMinimalItem(*document, "1", "P1");
    EXPECT_EQ(ExceptionText([&] { document->Salvar(); }),
              "O Campo [natOp_B04] referente a [Natureza da operação] deve ser preenchido."
              "\r\nDica: ");
    EXPECT_EQ(document->State(), DatasetState::Insert);
    Fill(*document, {{"natOp_B04", "Venda"}});
    EXPECT_EQ(ExceptionText([&] { document->Salvar(); }),
              "Conteúdo 7 é inválido para o campo tpNF_B11 [Tipo do documento].\r\nDica: 0 "
              "entrada, 1 saída.");
    Fill(*document, {{"tpNF_B11", "1"}});
    document->Salvar();
    EXPECT_EQ(document->GetLoteNFe().size(), 1u);

    TvlxDS_pl005a empty;
    // With no dictionary loaded, SalvarItem throws the configuration exception and Salvar reports
    // the missing structure file.
    EXPECT_THROW(empty.SalvarItem(), EvlxNfeDataSetConfigException);
    EXPECT_EQ(ExceptionText([&] { empty.Salvar(); }), "Arquivo Estrutura do XML não configurado.");
}

// What a dictionary load may change: the name, the parts and the lists of header and item parts.
std::vector<const void*> PartsOf(const TvlxNFeCustomDataSet& document) {
    // Lists all part pointers, then a nullptr, the header parts, another nullptr and the item
    // parts. The separators keep a part that moved from one list to another from comparing equal.
    std::vector<const void*> parts;
    for (const auto& part : document.GetListDataSets()) parts.push_back(part.get());
    parts.push_back(nullptr);
    parts.insert(parts.end(), document.PartsNFe().begin(), document.PartsNFe().end());
    parts.push_back(nullptr);
    parts.insert(parts.end(), document.PartsNFeItem().begin(), document.PartsNFeItem().end());
    return parts;
}

TEST(NFeWriterTest, AFailedDictionaryLoadLeavesTheDocumentAsItWas) {
    testing::TemporaryFolder folder;
    const std::string broken = folder.Write("broken.xml", "<d><A>");
    std::string text = testing::ReadFile(testing::ShippedDictionary110());
    // Cuts the whole DUP element (6 is the length of "</DUP>") so that loading this text fails
    // with part DUP missing.
    text.erase(text.find("<DUP>"), text.find("</DUP>") + 6 - text.find("<DUP>"));
    const std::string withoutDup = folder.Write("sem_dup.xml", text);

    TvlxDS_pl005a v110;
    v110.SetXMLDicionario(testing::ShippedDictionary110());
    v110.Incluir();
    // Both notes are left open so the end of the test can check they can still be saved.
    FillMinimalHeader(v110);
    TvlxDS_pl006j v200;
    v200.SetXMLDicionario(testing::ShippedDictionary200());
    v200.Incluir();
    testing::FillMinimalHeader200(v200);

    struct Case {
        TvlxNFeCustomDataSet& document;
        std::string dictionary;
        std::string message;
    };
    const Case cases[] = {
        {v110, broken, "Erro no arquivo " + broken + " ."},
        {v110, withoutDup, "Parte DUP não encontrada."},
        // The 1.10 dictionary lacks the sugar-cane parts of the pl_006 packages.
        {v200, testing::ShippedDictionary110(), "Parte CANA não encontrada."},
    };
    for (const Case& c : cases) {
        const std::string name = c.document.GetXMLDicionario();
        const std::vector<const void*> parts = PartsOf(c.document);
        // Each failed load must keep the old file name and the very same part objects, compared by
        // pointer.
        EXPECT_EQ(ExceptionText([&] { c.document.SetXMLDicionario(c.dictionary); }), c.message);
        EXPECT_EQ(c.document.GetXMLDicionario(), name) << c.dictionary;
        EXPECT_EQ(PartsOf(c.document), parts) << c.dictionary;
    }
    // The open notes go on where they were.
    AddMinimalItem(v110, "1", "P1");
    v110.Salvar();
    EXPECT_EQ(v110.GetLoteNFe().size(), 1u);
    testing::AddMinimalItem200(v200, "1");
    v200.Salvar();
    EXPECT_EQ(v200.GetLoteNFe().size(), 1u);
}

TEST(NFeWriterTest, WritesRepeatedAndOptionalHeaderGroups) {
    auto document = LoadedDocument();
    document->Incluir();
    FillMinimalHeader(*document);
    AddMinimalItem(*document, "1", "P1");
    // A reference by key writes only the key; the other reference writes refNF.
    document->IncluirPart("NREF");
    Fill(*document,
         {{"refNFe_B13", "35090599999999000191550010000012340000001230"}, {"cUF_B15", "35"}});
    document->IncluirPart("NREF");
    Fill(*document, {{"cUF_B15", "35"},
                     {"AAMM_B16", "0904"},
                     {"CNPJ_B17", "99999999000191"},
                     {"mod_B18", "01"},
                     {"serie_B19", "1"},
                     {"nNF_B20", "77"}});
    // Two volumes with two seals each; a third volume holding only a seal is dropped.
    Fill(*document, {{"qVol_X27", "1"}, {"nLacre_X34", "L1"}});
    document->IncluirPart("LACRE");
    Fill(*document, {{"nLacre_X34", "L2"}});
    document->IncluirPart("VOL");
    Fill(*document, {{"qVol_X27", "2"}});
    document->IncluirPart("LACRE");
    Fill(*document, {{"nLacre_X34", "L3"}});
    document->IncluirPart("LACRE");
    Fill(*document, {{"nLacre_X34", "L4"}});
    document->IncluirPart("VOL");
    document->IncluirPart("LACRE");
    Fill(*document, {{"nLacre_X34", "L5"}});
    // The first duplicate is posted by SalvarCobranca; the second is still pending and is posted
    // by Salvar.
    document->IncluirCobranca();
    Fill(*document, {{"nDup_Y08", "1"}, {"vDup_Y10", "10.00"}});
    document->SalvarCobranca();
    document->IncluirCobranca();
    Fill(*document, {{"nDup_Y08", "2"}, {"vDup_Y10", "10.00"}});
    // xCampo is written as an attribute of obsCont, and the text's markup characters are escaped.
    Fill(*document, {{"xCampo_Z05", "Pedido"},
                     {"xTexto_Z06", "P&D <1>"},
                     {"UFEmbarq_ZA02", "SP"},
                     {"xLocEmbarq_ZA03", "Santos"}});
    document->IncluirPart("OBSFISCO");
    Fill(*document, {{"xCampo_Z08", "Regime"}, {"xTexto_Z09", "Especial"}});
    document->Salvar();
    const std::string& note = document->GetLoteNFe()[0];

    // Checks that NFref is found within ide.
    EXPECT_EQ(Element(note, "ide").find("<NFref>") == std::string::npos, false);
    EXPECT_NE(note.find("<procEmi>0</procEmi><verProc>1.0</verProc></ide>"), std::string::npos);
    EXPECT_NE(note.find("<cMunFG>3550308</cMunFG><NFref><refNFe>35090599999999000191550010000012"
                        "340000001230</refNFe></NFref><NFref><refNF><cUF>35</cUF><AAMM>0904</AAMM>"
                        "<CNPJ>99999999000191</CNPJ><mod>01</mod><serie>1</serie><nNF>77</nNF>"
                        "</refNF></NFref><tpImp>"),
              std::string::npos);
    EXPECT_EQ(Element(note, "transp"),
              "<transp><modFrete>0</modFrete><vol><qVol>1</qVol><lacres><nLacre>L1</nLacre>"
              "</lacres><lacres><nLacre>L2</nLacre></lacres></vol><vol><qVol>2</qVol><lacres>"
              "<nLacre>L3</nLacre></lacres><lacres><nLacre>L4</nLacre></lacres></vol></transp>");
    EXPECT_EQ(Element(note, "cobr"),
              "<cobr><dup><nDup>1</nDup><vDup>10.00</vDup></dup><dup><nDup>2</nDup>"
              "<vDup>10.00</vDup></dup></cobr>");
    // After transp come cobr, infAdic and exporta, and then the note closes.
    EXPECT_EQ(note.substr(note.find("</transp>") + 9),
              "<cobr><dup><nDup>1</nDup><vDup>10.00</vDup></dup><dup><nDup>2</nDup>"
              "<vDup>10.00</vDup></dup></cobr><infAdic><obsCont xCampo=\"Pedido\"><xTexto>P&amp;D "
              "&lt;1&gt;</xTexto></obsCont><obsFisco xCampo=\"Regime\"><xTexto>Especial</xTexto>"
              "</obsFisco></infAdic><exporta><UFEmbarq>SP</UFEmbarq><xLocEmbarq>Santos"
              "</xLocEmbarq></exporta></infNFe>");
    // Groups holding no value are left out altogether.
    for (const char* absent : {"<avulsa>", "<retirada>", "<entrega>", "<ISSQNtot>", "<retTrib>",
                               "<transporta>", "<compra>", "<fat>"})
        EXPECT_EQ(note.find(absent), std::string::npos) << absent;
}

TEST(NFeWriterTest, WritesItemsInOrderWithTheirOwnGroups) {
    auto document = LoadedDocument();
    document->Incluir();
    FillMinimalHeader(*document);
    // Item 1: an empty declaration is dropped with its addition; the second has two additions.
    document->IncluirItem();
    Fill(*document, {{"nItem_H02", "1"},   {"cProd_I02", "A"},       {"xProd_I04", "X"},
                     {"CFOP_I08", "5102"}, {"uCom_I09", "UN"},       {"qCom_I10", "1"},
                     {"vUnCom_I10a", "1"}, {"vProd_I11", "1"},       {"uTrib_I13", "UN"},
                     {"qTrib_I14", "1"},   {"vUnTrib_I14a", "1"},    {"cFabricante_I28", "F0"},
                     {"nLote_K02", "L1"},  {"CST_N12", "00"},        {"vBC_N15", "1.00"},
                     {"CST_O09", "52"},    {"cEnq_O06", "999"},      {"CST_Q06", "05"},
                     {"CST_S06", "05"},    {"infAdProd_V01", "Info"}});
    // cFabricante_I28 went into the first addition, yet F0 is missing from the expected XML:
    // saving the empty declaration drops that addition as well.
    document->SalvarPart("ADI");
    document->SalvarPart("DI");
    document->IncluirPart("DI");
    Fill(*document, {{"nDI_I19", "D2"}});
    document->IncluirPart("ADI");
    Fill(*document, {{"nAdicao_I26", "1"}});
    document->IncluirPart("ADI");
    Fill(*document, {{"nAdicao_I26", "2"}});
    // A second med record; L1 was filled into the first one above.
    document->IncluirPart("K");
    Fill(*document, {{"nLote_K02", "L2"}});
    document->SalvarItem();
    // Item 2: fuel with only its ICMS value, an unknown ICMS code and no IPI code.
    document->IncluirItem();
    // Item 2 writes a comb group holding only vICMS. CST 99 writes orig and CST straight inside
    // ICMS with no subgroup, and with no IPI code the IPI element is left out even though cEnq is
    // set.
    Fill(*document, {{"nItem_H02", "2"},
                     {"cProd_I02", "B"},
                     {"xProd_I04", "Y"},
                     {"CFOP_I08", "5102"},
                     {"uCom_I09", "UN"},
                     {"qCom_I10", "1"},
                     {"vUnCom_I10a", "1"},
                     {"vProd_I11", "1"},
                     {"uTrib_I13", "UN"},
                     {"qTrib_I14", "1"},
                     {"vUnTrib_I14a", "1"},
                     {"vICMS_L111", "5.00"},
                     {"CST_N12", "99"},
                     {"orig_N11", "0"},
                     {"cEnq_O06", "999"}});
    document->SalvarItem();
    document->Salvar();
    const std::string& note = document->GetLoteNFe()[0];
    const std::string items =
        note.substr(note.find("<det "), note.find("<total>") - note.find("<det "));
    const std::string prodTail = "<uTrib>UN</uTrib><qTrib>1</qTrib><vUnTrib>1</vUnTrib>";
    // For item 1, CST 00 selects ICMS00 and IPI 52 selects IPINT, while PIS and COFINS code 05
    // leave those elements empty. infAdProd follows imposto.
    EXPECT_EQ(
        items,
        "<det nItem=\"1\"><prod><cProd>A</cProd><cEAN></cEAN><xProd>X</xProd><CFOP>5102</CFOP>"
        "<uCom>UN</uCom><qCom>1</qCom><vUnCom>1</vUnCom><vProd>1</vProd><cEANTrib></cEANTrib>" +
            prodTail +
            "<DI><nDI>D2</nDI><adi><nAdicao>1</nAdicao></adi><adi><nAdicao>2</nAdicao></adi>"
            "</DI><med><nLote>L1</nLote></med><med><nLote>L2</nLote></med></prod><imposto>"
            "<ICMS><ICMS00><CST>00</CST><vBC>1.00</vBC></ICMS00></ICMS><IPI><cEnq>999</cEnq>"
            "<IPINT><CST>52</CST></IPINT></IPI><PIS></PIS><COFINS></COFINS></imposto>"
            "<infAdProd>Info</infAdProd></det>"
            "<det nItem=\"2\"><prod><cProd>B</cProd><cEAN></cEAN><xProd>Y</xProd>"
            "<CFOP>5102</CFOP><uCom>UN</uCom><qCom>1</qCom><vUnCom>1</vUnCom><vProd>1</vProd>"
            "<cEANTrib></cEANTrib>" +
            prodTail +
            "<comb><ICMS><vICMS>5.00</vICMS></ICMS></comb></prod><imposto><ICMS><orig>0</orig>"
            "<CST>99</CST></ICMS><PIS></PIS><COFINS></COFINS></imposto></det>");
}

TEST(NFeWriterTest, ChoosesTheTaxGroupsByTheirCodes) {
    struct Case {
        const char* field;
        const char* code;
        const char* element;
        const char* expected;
    };
    // ICMS 41 and 50 both use ICMS40, and "0" gets no subgroup. IPI 50 gives IPITrib and 52 gives
    // IPINT; an empty code or 06 writes no IPI at all. PIS 01, 03 and 99 give Aliq, Qtde and Outr,
    // and COFINS 02 and 09 give Aliq and NT. PIS 05 and 50 and COFINS 05 write empty elements.
    const Case cases[] = {
        {"CST_N12", "41", "ICMS", "<ICMS><ICMS40><orig>0</orig><CST>41</CST></ICMS40></ICMS>"},
        {"CST_N12", "50", "ICMS", "<ICMS><ICMS40><orig>0</orig><CST>50</CST></ICMS40></ICMS>"},
        {"CST_N12", "0", "ICMS", "<ICMS><orig>0</orig><CST>0</CST></ICMS>"},
        {"CST_O09", "50", "IPI",
         "<IPI><cEnq>999</cEnq><IPITrib><CST>50</CST><vBC>5.00</vBC></IPITrib></IPI>"},
        {"CST_O09", "52", "IPI", "<IPI><cEnq>999</cEnq><IPINT><CST>52</CST></IPINT></IPI>"},
        {"CST_O09", "", "IPI", ""},
        {"CST_O09", "06", "IPI", ""},
        {"CST_Q06", "01", "PIS", "<PIS><PISAliq><CST>01</CST><vBC>5.00</vBC></PISAliq></PIS>"},
        {"CST_Q06", "03", "PIS", "<PIS><PISQtde><CST>03</CST></PISQtde></PIS>"},
        {"CST_Q06", "99", "PIS", "<PIS><PISOutr><CST>99</CST><vBC>5.00</vBC></PISOutr></PIS>"},
        {"CST_Q06", "05", "PIS", "<PIS></PIS>"},
        {"CST_Q06", "50", "PIS", "<PIS></PIS>"},
        {"CST_S06", "02", "COFINS",
         "<COFINS><COFINSAliq><CST>02</CST><vBC>5.00</vBC></COFINSAliq></COFINS>"},
        {"CST_S06", "09", "COFINS", "<COFINS><COFINSNT><CST>09</CST></COFINSNT></COFINS>"},
        {"CST_S06", "05", "COFINS", "<COFINS></COFINS>"},
    };
    for (const Case& c : cases) {
        // Every case has the same base values plus its own code, so the expected vBC shows which
        // subgroup carries the tax base.
        const std::string item = ItemXml<TvlxDS_pl005a>({{"cEnq_O06", "999"},
                                                         {"vBC_O10", "5.00"},
                                                         {"vBC_Q07", "5.00"},
                                                         {"vBC_S07", "5.00"},
                                                         {c.field, c.code}});
        EXPECT_EQ(Element(item, c.element), c.expected) << c.field << " " << c.code;
    }
}

}  // namespace
}  // namespace trevolan
