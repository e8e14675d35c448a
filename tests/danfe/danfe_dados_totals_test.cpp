/*
 * Tests the totals, carrier and vehicle fields, and the volume, bill and additional information
 * parts of the DANFE reader. Volumes depend on SetImprimirVolume, which FillVolumes sets before
 * PopulaDataSet: when it is on and there are several volumes, quantities and weights are summed,
 * species, mark and number become "VER INF. COMP." and each volume is listed in the
 * ObsContribuinte box; otherwise the last volume is copied. The box is built in a fixed order of
 * bill line, free text and fiscal notes, wrapped at InfCplMaxCol, and what exceeds InfCplMaxRow
 * goes to ContinuaObsContribuinte.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "danfe_test_support.h"
#include "platform/exception.h"

namespace trevolan::testing {
namespace {

class DanfeTotalsTest : public DanfeReaderTest {
protected:
    // The flag must be set before PopulaDataSet, since it changes how the volumes are read.
    TvlxNFeDanfeDados& FillVolumes(std::string xml, bool imprimirVolume) {
        auto& reader = Prepare(std::move(xml));
        reader.SetImprimirVolume(imprimirVolume);
        reader.PopulaDataSet();
        return reader;
    }
};

// The third volume exactly as the fixture writes it, whitespace included, so ReplaceAll can remove
// it; the ASSERT below proves the removal took place.
constexpr std::string_view kThirdVolume =
    "<vol>\n          <qVol>1</qVol>\n          <esp>PALETE</esp>\n          <marca>Z</marca>\n"
    "          <nVol>3</nVol>\n        </vol>";

TEST_F(DanfeTotalsTest, ReadsTotalsTransportAndVehicle) {
    Fill(AuthorisedNote());
    // Money has "." thousands and "," decimals; Desconto is expected as "1000", without that
    // formatting; the ISSQN totals stay empty for a note without services.
    const std::pair<std::string_view, std::string_view> expected[] = {
        {"BaseCalcIcms", "12.345,00"},
        {"ValorIcms", "2.222,10"},
        {"BaseCalcIcmsSubs", "0,00"},
        {"ValorIcmsSubs", "0,00"},
        {"ValorTotProd", "12.345,00"},
        {"ValorFrete", "150,00"},
        {"ValorSeguro", "20,00"},
        {"Desconto", "1000"},
        {"OutrasDesp", "5,00"},
        {"ValorIPI", "1.234,50"},
        {"ValorTotNota", "13.754,50"},
        {"ValorTotCOFINS", "938,22"},
        {"ValorTotPIS", "203,69"},
        {"BaseCalcISSQN", ""},
        {"ValorTotServ", ""},
        {"ValorTotISSQN", ""},
        {"TraCNPJ", "77888999000155"},
        {"TraNome", "Transportadora Rápida Ltda"},
        {"TraIE", "110042490999"},
        {"TraEnd", "Rua do Porto, 55"},
        {"TraMun", "Santos"},
        {"TraUF", "SP"},
        {"VeiCodigoANTT", "123456"},
        {"VeiPlaca", "ABC1234"},
        {"VeiUF", "RJ"},
    };
    for (const auto& [field, value] : expected) EXPECT_EQ(DadosField(field), value) << field;

    // A note with service items fills the ISSQN totals.
    Fill(DanfeFixture("simples_nacional_and_service_items.xml"));
    EXPECT_EQ(DadosField("ValorTotServ"), "500,00");
    EXPECT_EQ(DadosField("BaseCalcISSQN"), "500,00");
    EXPECT_EQ(DadosField("ValorTotISSQN"), "25,00");
    // The totals' PIS and COFINS are those of the ICMS totals, which come first.
    EXPECT_EQ(DadosField("ValorTotPIS"), "203,69");
}

TEST_F(DanfeTotalsTest, CarrierByCpfAndVehicleStateWithoutCarrier) {
    // A carrier identified by CPF still fills TraCNPJ.
    Fill(AuthorisedNote({{"<CNPJ>77888999000155</CNPJ>", "<CPF>12345678909</CPF>"}}));
    EXPECT_EQ(DadosField("TraCNPJ"), "12345678909");

    // Without the carrier group, TraUF still holds "RJ", the vehicle's state in this note.
    Fill(WithoutElement(AuthorisedNote(), "transporta"));
    EXPECT_EQ(DadosField("TraNome"), "");
    EXPECT_EQ(DadosField("TraUF"), "RJ");
}

TEST_F(DanfeTotalsTest, SeveralVolumesAreSummedWhenListed) {
    const std::string volumes = DanfeFixture("volumes_and_bills.xml");
    const std::string twoVolumes = ReplaceAll(volumes, kThirdVolume, "");
    ASSERT_NE(twoVolumes, volumes);

    FillVolumes(twoVolumes, true);
    EXPECT_EQ(reader_->GetDataSourceVolume().RecordCount(), 2);
    // 5 is the sum of the two qVol values.
    EXPECT_EQ(DadosField("VolQuantidade"), "5");
    // 1.010,500 and 1,250: the "1.234,5" form is read whatever the machine's locale.
    EXPECT_EQ(DadosField("VolPesoBruto"), "1011,750");
    // 1000.000 + 1.000 gives 1001,000: no thousands separator and three decimals.
    EXPECT_EQ(DadosField("VolPesoLiquido"), "1001,000");
    for (const char* field : {"VolEspecie", "VolMarca", "VolNumeracao"}) {
        EXPECT_EQ(DadosField(field), "VER INF. COMP.") << field;
    }
    EXPECT_TRUE(DadosField("ObsContribuinte")
                    .starts_with("Esp.: CAIXA Marca: X&Y Num.: 1\r\n"
                                 "Esp.: FARDO Marca: X&Y Num.: 2\r\n"
                                 "Duplicata Num.: "))
        << DadosField("ObsContribuinte");

    // A volume without weights adds nothing to them.
    FillVolumes(volumes, true);
    // The third volume adds 1 to the quantity, 5 + 1 = 6, but has no weights.
    EXPECT_EQ(DadosField("VolQuantidade"), "6");
    EXPECT_EQ(DadosField("VolPesoBruto"), "1011,750");

    const std::string light =
        ReplaceAll(ReplaceAll(twoVolumes, "<pesoB>1010.500</pesoB>", "<pesoB>0.200</pesoB>"),
                   "<pesoB>1.250</pesoB>", "<pesoB>0.300</pesoB>");
    FillVolumes(light, true);
    // 0.200 + 0.300 = 0.5, written ",500" with no digit before the comma.
    EXPECT_EQ(DadosField("VolPesoBruto"), ",500");

    std::string weightless = twoVolumes;
    for (const char* weight : {"<pesoL>1000.000</pesoL>", "<pesoB>1010.500</pesoB>",
                               "<pesoL>1.000</pesoL>", "<pesoB>1.250</pesoB>"}) {
        weightless = ReplaceAll(weightless, weight, "");
    }
    FillVolumes(weightless, true);
    EXPECT_EQ(DadosField("VolQuantidade"), "5");
    // When no listed volume has weights, the weight fields stay empty, not zero.
    EXPECT_EQ(DadosField("VolPesoBruto"), "");
    EXPECT_EQ(DadosField("VolPesoLiquido"), "");
}

TEST_F(DanfeTotalsTest, OneVolumeOrTheLastIsCopied) {
    FillVolumes(AuthorisedNote(), true);
    // A single volume is copied as is even with the flag on, and is not listed in the box.
    EXPECT_EQ(DadosField("VolQuantidade"), "2");
    EXPECT_EQ(DadosField("VolEspecie"), "CAIXA");
    EXPECT_EQ(DadosField("VolMarca"), "TESTE");
    EXPECT_EQ(DadosField("VolNumeracao"), "1");
    EXPECT_EQ(DadosField("VolPesoBruto"), "10,500");
    EXPECT_EQ(DadosField("VolPesoLiquido"), "10,000");
    EXPECT_TRUE(DadosField("ObsContribuinte").starts_with("Duplicata Num.: "));

    // With the flag off all three volume records remain, but the master fields copy the last one,
    // which has no weight.
    FillVolumes(DanfeFixture("volumes_and_bills.xml"), false);
    EXPECT_EQ(reader_->GetDataSourceVolume().RecordCount(), 3);
    EXPECT_EQ(DadosField("VolEspecie"), "PALETE");
    EXPECT_EQ(DadosField("VolQuantidade"), "1");
    EXPECT_EQ(DadosField("VolPesoBruto"), "");
    EXPECT_FALSE(DadosField("ObsContribuinte").starts_with("Esp.:"));
}

// A qVol that is not a number raises EConvertError out of PopulaDataSet when the volumes are
// summed.
TEST_F(DanfeTotalsTest, UnreadableVolumeFigureStopsTheListedSum) {
    auto& reader = Prepare(
        ReplaceAll(DanfeFixture("volumes_and_bills.xml"), "<qVol>3</qVol>", "<qVol>três</qVol>"));
    reader.SetImprimirVolume(true);
    EXPECT_THROW(reader.PopulaDataSet(), EConvertError);
}

TEST_F(DanfeTotalsTest, BillsHangUnderTheirNote) {
    Fill(DanfeFixture("volumes_and_bills.xml"));
    Dataset& cobranca = reader_->GetDataSourceCobranca();
    // Each bill carries its note's nNF; a bill without a due date gets an empty date, and values
    // use the "4.584,83" form.
    EXPECT_EQ(Column(cobranca, "nNF"), std::vector<std::string>(3, "000000123"));
    EXPECT_EQ(Column(cobranca, "NumDuplicata"),
              (std::vector<std::string>{"123-1", "123-2", "123&3"}));
    EXPECT_EQ(Column(cobranca, "DtVencimento"),
              (std::vector<std::string>{"05/12/2011", "05/01/2012", ""}));
    EXPECT_EQ(Column(cobranca, "ValorDuplicata"),
              (std::vector<std::string>{"4.584,83", "4.584,83", "4.584,84"}));
}

TEST_F(DanfeTotalsTest, AdditionalInformationIsComposedInOrder) {
    Fill(DanfeFixture("volumes_and_bills.xml"));
    // The box holds only the first bill, its value written "4584.83", then the free text, then the
    // fiscal heading and text, each ending in "\r\n"; when everything fits, the continuation stays
    // empty.
    EXPECT_EQ(DadosField("ObsContribuinte"),
              "Duplicata Num.: 123-1, Venc.: 05/12/2011, Valor: 4584.83\r\n"
              "Pedido do cliente 1035\r\n"
              " Observações destinadas ao Fisco:\r\n"
              "Base de cálculo reduzida conforme RICMS\r\n");
    EXPECT_EQ(DadosField("ContinuaObsContribuinte"), "");

    // Paid in instalments: the bill stays out of the box.
    Fill(ReplaceAll(DanfeFixture("volumes_and_bills.xml"), "<indPag>0</indPag>",
                    "<indPag>1</indPag>"));
    EXPECT_TRUE(DadosField("ObsContribuinte").starts_with("Pedido do cliente 1035\r\n"));
}

TEST_F(DanfeTotalsTest, LongAdditionalInformationContinuesBeyondTheBox) {
    std::string accented;
    for (int i = 0; i < 80; ++i) accented += "ã";
    // 80 "ã" and the numbers 1 to 8, split by ";" as the line delimiter.
    auto& reader =
        Prepare(AuthorisedNote({{"<indPag>0</indPag>", "<indPag>1</indPag>"},
                                {"Pedido do cliente 1035", accented + ";1;2;3;4;5;6;7;8"}}));
    reader.SetLineDelimiter(";");
    reader.PopulaDataSet();
    // 68 two-byte letters fill the first line and the other 12 the second; with 1 to 5 the box
    // reaches its 7 rows, and 6 to 8 go to the continuation under its heading.
    std::string box = accented.substr(0, 68 * 2) + "\r\n" + accented.substr(68 * 2) + "\r\n";
    for (int i = 1; i <= 5; ++i) box += std::to_string(i) + "\r\n";
    EXPECT_EQ(DadosField("ObsContribuinte"), box);
    EXPECT_EQ(DadosField("ContinuaObsContribuinte"),
              "CONTINUAÇÃO DAS INFORMAÇÕES COMPLEMENTARES\r\n6\r\n7\r\n8\r\n");

    // No column limit below one: the long line stays whole.
    reader.SetInfCplMaxCol(0);
    reader.PopulaDataSet();
    EXPECT_TRUE(DadosField("ObsContribuinte").starts_with(accented + "\r\n"));
}

TEST_F(DanfeTotalsTest, MissingOptionalGroupsLeaveBlanks) {
    std::string note = AuthorisedNote();
    // With five groups gone, their fields, the logo field and both detail datasets are empty,
    // while the note and its item are still read.
    for (const char* group : {"transp", "cobr", "infAdic", "entrega", "total"}) {
        note = WithoutElement(note, group);
    }
    Fill(note);
    ASSERT_EQ(Dados().RecordCount(), 1);
    for (const char* field :
         {"TraCNPJ", "TraNome", "TraModFrete", "TraDescMod", "VeiPlaca", "VolQuantidade",
          "VolPesoBruto", "ObsContribuinte", "ContinuaObsContribuinte", "ValorTotNota",
          "BaseCalcIcms", "LogotipoEmitente"}) {
        EXPECT_EQ(DadosField(field), "") << field;
    }
    EXPECT_EQ(reader_->GetDataSourceVolume().RecordCount(), 0);
    EXPECT_EQ(reader_->GetDataSourceCobranca().RecordCount(), 0);
    EXPECT_EQ(Itens().RecordCount(), 1);
}

}  // namespace
}  // namespace trevolan::testing
