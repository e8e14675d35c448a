/*
 * Tests the item records the reader fills: product and tax fields, the ICMS value on released-ICMS
 * items, medicine batch and new-vehicle records per item, and the line delimiter in descriptions,
 * item notes and the additional-information box. The batch and vehicle datasets follow the current
 * record of Itens(), so each check first moves Itens() with First or Next and then reads that
 * item's detail records. A malformed batch date stops the fill with the date-conversion exception.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danfe_test_support.h"
#include "foundation/exceptions/exceptions.h"

namespace trevolan::testing {
namespace {

class DanfeItemsTest : public DanfeReaderTest {};

TEST_F(DanfeItemsTest, ReadsProductTaxesAndNumbers) {
    Fill(AuthorisedNote());
    ASSERT_EQ(Itens().RecordCount(), 1);
    Itens().First();
    // The expected strings pin each field's own format, e.g. ItemVTotal as 12.345,00, ItemVUnit as
    // 1.234,5 with one decimal and ItemVDesc as 1000 with none.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"nNF", "000000123"},
        {"QtdeItem", ""},
        {"Item", "1"},
        // Values read straight from the item text are decoded too.
        {"ItemCodigo", "A&B-01"},
        {"ItemEAN", "7891234567895"},
        {"ItemNCM", "61091000"},
        {"ItemDescricao", "Calça jeans masculina"},
        {"ItemCST", "00"},
        {"ItemORIG", "0"},
        {"ItemCFOP", "5102"},
        {"ItemUnidade", "UN"},
        {"ItemQuantidade", "10,0000"},
        {"ItemVUnit", "1.234,5"},
        {"ItemVTotal", "12.345,00"},
        {"ItemVDesc", "1000"},
        {"ItemObs", "Tamanho 42"},
        {"ItemBCalcIcms", "12.345,00"},
        {"ItemVIcms", "2.222,10"},
        {"ItemAliqIcms", "18,00"},
        {"ItemBCalcIcmsST", ""},
        {"ItemAliqIcmsST", ""},
        {"ItemVIcmsST", ""},
        {"ItemAliqIPI", "10,00"},
        {"ItemVIPI", "1.234,50"},
        {"ItemClEnq", "A1"},
        {"ItemCNPJProd", "11222333000181"},
        {"ItemCSelo", "SELO1"},
        {"ItemQCelo", "2"},
        {"ItemCEnq", "999"},
        {"ItemVPIS", "203,69"},
        {"ItemBCalcPIS", "12.345,00"},
        {"ItemAliqPIS", "1,65"},
        {"ItemVCOFINS", "938,22"},
        {"ItemBCalcCOFINS", "12.345,00"},
        {"ItemAliqCOFINS", "7,60"},
        {"ItemNLote", ""},
        {"ItemVPMC", ""},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(ItemField(field), value) << field;
    // Without medicine data anywhere in the input there are no batch records at all.
    EXPECT_EQ(reader_->GetDataSourceMed().RecordCount(), 0);
}

TEST_F(DanfeItemsTest, ReleasedIcmsIsNotPrinted) {
    struct Case {
        std::string_view reason;
        std::string_view expected;
    };
    // motDesICMS 7 hides the ICMS value and 9 prints it; in both cases the CST 40 base stays
    // empty.
    for (const Case& test : {Case{"7", ""}, Case{"9", "2.222,10"}}) {
        const std::string icms40 =
            "<ICMS40><orig>0</orig><CST>40</CST><vICMS>2222.10</vICMS>"
            "<motDesICMS>" +
            std::string(test.reason) + "</motDesICMS></ICMS40>";
        std::string note = AuthorisedNote();
        const std::size_t from = note.find("<ICMS00>");
        // Replaces the whole ICMS00 group, end tag included (9 is the length of "</ICMS00>"), with
        // the ICMS40 group.
        const std::size_t to = note.find("</ICMS00>") + 9;
        note.replace(from, to - from, icms40);
        Fill(note);
        Itens().First();
        EXPECT_EQ(ItemField("ItemVIcms"), test.expected) << test.reason;
        EXPECT_EQ(ItemField("ItemCST"), "40");
        EXPECT_EQ(ItemField("ItemBCalcIcms"), "");
    }
}

TEST_F(DanfeItemsTest, MedicineBatchesAndNewVehicles) {
    Fill(DanfeFixture("medicine_and_vehicle_items.xml"));
    Dataset& lotes = reader_->GetDataSourceMed();
    Dataset& veiculos = reader_->GetDataSourceVeic();
    ASSERT_EQ(Itens().RecordCount(), 3);

    Itens().First();
    // Item 1 has two batches; the batch dataset shows quantities with three decimals and dates as
    // day/month/year.
    EXPECT_EQ(Column(lotes, "nLote"), (std::vector<std::string>{"L-001", "L-002"}));
    EXPECT_EQ(Column(lotes, "qLote"), (std::vector<std::string>{"10.000", "5.000"}));
    EXPECT_EQ(Column(lotes, "dFab"), (std::vector<std::string>{"15/01/2011", "20/02/2011"}));
    EXPECT_EQ(Column(lotes, "dVal"), (std::vector<std::string>{"15/01/2013", "20/02/2013"}));
    // The price is formatted only where it is given; the second batch has none.
    EXPECT_EQ(Column(lotes, "vPMC"), (std::vector<std::string>{"1.234,50", ""}));
    EXPECT_EQ(Column(lotes, "Item"), (std::vector<std::string>{"1", "1"}));
    // The item itself shows its first batch as written.
    EXPECT_EQ(ItemField("ItemNLote"), "L-001");
    EXPECT_EQ(ItemField("ItemQLote"), "10.000");
    EXPECT_EQ(ItemField("ItemDFab"), "2011-01-15");
    EXPECT_EQ(ItemField("ItemDVal"), "2013-01-15");
    EXPECT_EQ(ItemField("ItemVPMC"), "1.234,50");
    // Item 1 also gets a vehicle record, and its chassi is empty.
    ASSERT_EQ(veiculos.RecordCount(), 1);
    veiculos.First();
    EXPECT_EQ(veiculos.FieldValue("chassi"), "");

    Itens().Next();
    // An item without batches, in an input that has medicine data, gets one empty batch.
    ASSERT_EQ(lotes.RecordCount(), 1);
    lotes.First();
    EXPECT_EQ(lotes.FieldValue("Item"), "2");
    EXPECT_EQ(lotes.FieldValue("nLote"), "");
    ASSERT_EQ(veiculos.RecordCount(), 1);
    veiculos.First();
    const std::pair<std::string_view, std::string_view> vehicle[] = {
        {"Item", "2"},
        {"tpOp", "1"},
        {"chassi", "9BWZZZ377VT004251"},
        {"cCor", "0001"},
        {"xCor", "PRATA"},
        {"pot", "75"},
        {"cilin", "1000"},
        {"pesoL", "950.0000"},
        {"pesoB", "1100.0000"},
        {"nSerie", "123456789"},
        {"tpComb", "16"},
        {"nMotor", "MOTOR123"},
        {"dist", "2400"},
        {"anoMod", "2011"},
        {"anoFab", "2011"},
        {"tpPint", "M"},
        {"tpVeic", "06"},
        {"espVeic", "1"},
        {"VIN", "N"},
        {"condVeic", "1"},
        {"cMod", "123456"},
        {"CM3", ""},
        {"CMKG", ""},
        {"RENAVAM", ""},
    };
    for (const auto& [field, value] : vehicle)
        EXPECT_EQ(veiculos.FieldValue(field), value) << field;

    // The third item likewise sees one batch record and one vehicle record.
    Itens().Next();
    EXPECT_EQ(lotes.RecordCount(), 1);
    EXPECT_EQ(veiculos.RecordCount(), 1);
    EXPECT_EQ(reader_->GetDataSourceMed().RecordCount(), 1);
}

TEST_F(DanfeItemsTest, LineDelimiterBreaksDescriptionAndAdditionalInformation) {
    auto& reader = Prepare(AuthorisedNote({{"Calça jeans masculina", "Calça|jeans"},
                                           {"Tamanho 42", "Tamanho 42|Cor azul &amp; preta"}}));
    // Set before the fill so that the fill applies it; each match becomes a lone CR in item
    // fields.
    reader.SetLineDelimiter("|");
    reader.PopulaDataSet();
    Itens().First();
    EXPECT_EQ(ItemField("ItemDescricao"), "Calça\rjeans");
    // The escaped ampersand is decoded after the split.
    EXPECT_EQ(ItemField("ItemObs"), "Tamanho 42\rCor azul & preta");
    // Only those texts: the product code keeps its characters.
    EXPECT_EQ(ItemField("ItemCodigo"), "A&B-01");
}

// The delimiter is matched in the text as written: a character reference that happens to stand
// for it is the character itself, not a line break.
TEST_F(DanfeItemsTest, LineDelimiterIsMatchedBeforeReferencesAreDecoded) {
    struct Case {
        std::string_view delimiter;
        std::string_view written;
        std::string_view printed;
    };
    // "&#124;" stays "|" and only a written "|" breaks; the ";" of "&amp;" is no break; with "&"
    // or "amp" the reference's own characters never match, and only the written "amp" before B
    // does.
    const Case cases[] = {
        {"|", "A&#124;B", "A|B"},    {"|", "A&#x7C;B|C", "A|B\rC"},
        {"|", "A|B", "A\rB"},        {";", "A &amp; B;C", "A & B\rC"},
        {"&", "A &amp; B", "A & B"}, {"amp", "A &amp; ampB", "A & \rB"},
    };
    for (const Case& test : cases) {
        auto& reader = Prepare(AuthorisedNote({{"Calça jeans masculina", test.written},
                                               {"Tamanho 42", test.written},
                                               {"Pedido do cliente 1035", test.written}}));
        reader.SetLineDelimiter(std::string(test.delimiter));
        reader.PopulaDataSet();
        Itens().First();
        EXPECT_EQ(ItemField("ItemDescricao"), test.printed) << test.written;
        EXPECT_EQ(ItemField("ItemObs"), test.printed) << test.written;
        // In the additional-information box each break becomes CR LF, and the text is followed by
        // CR LF at the end of the box.
        EXPECT_TRUE(DadosField("ObsContribuinte")
                        .ends_with(ReplaceAll(test.printed, "\r", "\r\n") + "\r\n"))
            << test.written;
    }
}

TEST_F(DanfeItemsTest, MalformedBatchDateStopsTheFill) {
    // Gives the second batch's manufacture date a one-digit month, which the conversion refuses.
    auto& reader = Prepare(ReplaceAll(DanfeFixture("medicine_and_vehicle_items.xml"),
                                      "<dFab>2011-02-20</dFab>", "<dFab>2011-2-20</dFab>"));
    EXPECT_THROW(reader.PopulaDataSet(), EvlxNFEConvertDateException);
}

}  // namespace
}  // namespace trevolan::testing
