/*
 * Runs the DANFE reader over signed NF-e XML under manuals 2.0.2a, 3.0 and 4.0 and checks what
 * each fill produces: the message of the exception it stops with, or the values left in the
 * "Dados" and items datasets. DanfeVersionsTest adds Outcome, which turns one fill into a string,
 * so a table of cases can be compared with one EXPECT_EQ each. BareNote and Authorised build note
 * variants from two fixtures by replacing text. Prepare returns a reader that can still be
 * adjusted (validation switch, DPEC parameters, XML) before PopulaDataSet runs. Fill is used where
 * the fill must succeed and only the datasets are read afterwards.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "danfe_test_support.h"
#include "foundation/exceptions/exception_log.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/exception.h"

namespace trevolan::testing {
namespace {

class DanfeVersionsTest : public DanfeReaderTest {
protected:
    // The failure message of a fill, "" when it passes.
    std::string Outcome(std::string xml, Manual manual, bool checks = true) {
        // The reader comes back by reference from the fixture, so the switch set here changes the
        // same object that PopulaDataSet runs on.
        auto& reader = Prepare(std::move(xml), manual);
        reader.SetValidarRegrasNegocio(checks);
        try {
            // Only the two exception types caught below become strings; any other exception leaves
            // Outcome, and gtest reports the test as having thrown.
            reader.PopulaDataSet();
            return "";
        } catch (const EvlxNFeReportException& error) {
            return error.Message();
        } catch (const EConvertError& error) {
            // The prefix keeps a conversion failure apart from a report message with the same
            // wording.
            return "EConvertError: " + error.Message();
        }
    }
};

// The signed note without protocol, with its emission type replaced.
std::string BareNote(std::string_view tpEmis) {
    // An empty tpEmis removes the element altogether, which is how the cases without tpEmis are
    // built.
    return ReplaceAll(DanfeFixture("contingency_note.xml"), "<tpEmis>5</tpEmis>",
                      tpEmis.empty() ? "" : "<tpEmis>" + std::string(tpEmis) + "</tpEmis>");
}

// The authorised fixture carries tpEmis 1; this keeps its protocol under another emission type,
// for example "4" for an authorised DPEC note.
std::string Authorised(std::string_view tpEmis) {
    return AuthorisedNote({{"<tpEmis>1</tpEmis>", "<tpEmis>" + std::string(tpEmis) + "</tpEmis>"}});
}

TEST_F(DanfeVersionsTest, CheckMatrix) {
    // Three variants of the authorised note: without its Signature element, refused with cStat
    // 110, and with an empty protocol number.
    const std::string notSigned = WithoutElement(AuthorisedNote(), "Signature");
    const std::string refused = AuthorisedNote({{"<cStat>100</cStat>", "<cStat>110</cStat>"}});
    const std::string noProtocolNumber =
        AuthorisedNote({{"<nProt>135110000000001</nProt>", "<nProt></nProt>"}});
    const std::string normalScan = "O Xml não é válido para impressão em modo Normal / SCAN";
    struct Case {
        std::string name;
        Manual manual;
        std::string xml;
        bool checks;
        std::string outcome;
    };
    // Reading down the table: turning business checks off hides the signature and Normal/SCAN
    // refusals but not the missing DPEC protocol. Under 4.0 it also leaves the conversion error of
    // an absent tpEmis, which 3.0 raises only with checks on.
    const Case cases[] = {
        {"2.0.2a without signature", Manual::V202, notSigned, true, "A Nota não possui Assinatura"},
        {"2.0.2a without signature, checks off", Manual::V202, notSigned, false, ""},
        {"2.0.2a authorised", Manual::V202, AuthorisedNote(), true, ""},
        {"3.0 authorised", Manual::V30, AuthorisedNote(), true, ""},
        {"4.0 authorised", Manual::V40, AuthorisedNote(), true, ""},
        {"3.0 type 1 without nfeProc", Manual::V30, BareNote("1"), true, normalScan},
        {"4.0 type 1 without nfeProc", Manual::V40, BareNote("1"), true, normalScan},
        {"4.0 type 3 without nfeProc", Manual::V40, BareNote("3"), true, normalScan},
        {"4.0 type 1 without nfeProc, checks off", Manual::V40, BareNote("1"), false, ""},
        {"3.0 cStat 110", Manual::V30, refused, true, "Danfe não autorizada para Impressão."},
        {"4.0 cStat 110", Manual::V40, refused, true, "Danfe não autorizada para Impressão."},
        {"4.0 empty nProt", Manual::V40, noProtocolNumber, true,
         "Número de Protocolo não encontrado."},
        {"3.0 type 2 without protocol", Manual::V30, BareNote("2"), true, ""},
        {"4.0 type 5 without protocol", Manual::V40, BareNote("5"), true, ""},
        {"4.0 type 4 without DPEC data", Manual::V40, BareNote("4"), true,
         "Protocolo de DPEC não foi informado"},
        {"3.0 type 4 without DPEC data, checks off", Manual::V30, BareNote("4"), false,
         "Protocolo de DPEC não foi informado"},
        {"3.0 without tpEmis", Manual::V30, BareNote(""), true,
         "EConvertError: '' não é um valor inteiro válido"},
        {"4.0 without tpEmis, checks off", Manual::V40, BareNote(""), false,
         "EConvertError: '' não é um valor inteiro válido"},
        {"3.0 without tpEmis, checks off", Manual::V30, BareNote(""), false, ""},
    };
    for (const Case& test : cases) {
        // The case name is streamed so that a failing row can be told apart in the output.
        EXPECT_EQ(Outcome(test.xml, test.manual, test.checks), test.outcome) << test.name;
    }
}

// A file may hold notes of several emission types: each note is checked, read and printed by
// its own, never by the first note's.
TEST_F(DanfeVersionsTest, EachNoteIsJudgedByItsOwnEmissionType) {
    // A type 2 note without protocol, and an authorised note refused with cStat 110.
    const std::string contingency = BareNote("2");
    const std::string refused = AuthorisedNote({{"<cStat>100</cStat>", "<cStat>110</cStat>"}});
    const std::string notAuthorised = "Danfe não autorizada para Impressão.";
    struct Case {
        std::string name;
        std::string xml;
        std::string outcome;
    };
    // Each file joins two notes. A refusal of either note stops the fill, whatever its position. A
    // normal note without protNFe fails the Normal/SCAN check even after a contingency note.
    const Case refusals[] = {
        {"contingency, then cStat 110", contingency + refused, notAuthorised},
        {"cStat 110, then contingency", refused + contingency, notAuthorised},
        {"contingency, then normal without protocol",
         contingency + WithoutElement(AuthorisedNote(), "protNFe"),
         "O Xml não é válido para impressão em modo Normal / SCAN"},
    };
    for (const Case& test : refusals) {
        for (const Manual manual : {Manual::V30, Manual::V40}) {
            EXPECT_EQ(Outcome(test.xml, manual), test.outcome)
                << test.name << " " << ManualName(manual);
        }
    }

    // A contingency record's FraseContingencia must read this configured phrase followed by the
    // note's own reason in brackets.
    const std::string phrase =
        "DANFE em Contingência - impresso em decorrência de problemas técnicos";
    const std::string reason = " [Falha de comunicação com a SEFAZ & rede]";
    // Both orders are tried, so a value carried over from the first note to the second shows up in
    // one of them.
    for (const bool contingencyFirst : {true, false}) {
        Fill(contingencyFirst ? contingency + AuthorisedNote() : AuthorisedNote() + contingency,
             Manual::V40);
        ASSERT_EQ(Dados().RecordCount(), 2);
        std::vector<std::string> protocols;
        std::vector<std::string> phrases;
        std::vector<std::string> contingencyData;
        for (Dados().First(); !Dados().Eof(); Dados().Next()) {
            protocols.push_back(DadosField("nProt"));
            phrases.push_back(DadosField("FraseContingencia"));
            // Only presence is compared here; ContingencyDataOfTypesTwoAndFive checks the digits
            // themselves.
            contingencyData.push_back(DadosField("CodBarraDadosNFe").empty() ? "" : "36 digits");
        }
        // Expectations for the contingency-first order. The contingency record has no protocol,
        // the phrase with its reason, and the extra bar code data. The authorised record has its
        // protocol and neither of the others.
        std::vector<std::string> expectedProtocols = {"", "135110000000001"};
        std::vector<std::string> expectedPhrases = {phrase + reason, ""};
        std::vector<std::string> expectedData = {"36 digits", ""};
        // With the authorised note first the records come in reverse, so each pair of expectations
        // is swapped.
        if (!contingencyFirst) {
            std::swap(expectedProtocols[0], expectedProtocols[1]);
            std::swap(expectedPhrases[0], expectedPhrases[1]);
            std::swap(expectedData[0], expectedData[1]);
        }
        EXPECT_EQ(protocols, expectedProtocols) << contingencyFirst;
        EXPECT_EQ(phrases, expectedPhrases) << contingencyFirst;
        EXPECT_EQ(contingencyData, expectedData) << contingencyFirst;
    }

    // A DPEC note without a protocol of its own prints the registration the parameters gave,
    // not the protocol of the DPEC note before it.
    auto& reader = Prepare(Authorised("4") + BareNote("4"), Manual::V40);
    // The parameters supply a DPEC registration for notes without a protocol of their own. The
    // first note is an authorised type 4 note and still prints its own protocol.
    reader.SetProtocoloDPEC("DPEC-0001");
    reader.SetDataHoraDPEC("2011-09-16T11:00:00");
    reader.PopulaDataSet();
    // Two records: the authorised note's protocol and reception time, then the registration and
    // time from the parameters.
    EXPECT_EQ(Column(Dados(), "nProt"), (std::vector<std::string>{"135110000000001", "DPEC-0001"}));
    EXPECT_EQ(Column(Dados(), "dhRecbto"),
              (std::vector<std::string>{"2011-09-16T10:20:30", "2011-09-16T11:00:00"}));
}

TEST_F(DanfeVersionsTest, RefusalsAreLoggedAndLeaveNoRecord) {
    // A refused note makes the fill throw. The dataset must stay empty, and the exception's class
    // name and message must reach the exception log file.
    EXPECT_EQ(Outcome(AuthorisedNote({{"<cStat>100</cStat>", "<cStat>110</cStat>"}}), Manual::V40),
              "Danfe não autorizada para Impressão.");
    EXPECT_EQ(Dados().RecordCount(), 0);
    const std::string log = ReadFile(ExceptionLogFileName());
    EXPECT_NE(log.find("EvlxNFeReportException : Danfe não autorizada para Impressão."),
              std::string::npos)
        << log;
}

// Under 3.0 and 4.0 the protocol number and reception time are read from protNFe.
TEST_F(DanfeVersionsTest, ProtocolOfAuthorisedNotes) {
    for (const Manual manual : {Manual::V30, Manual::V40}) {
        Fill(AuthorisedNote(), manual);
        EXPECT_EQ(DadosField("nProt"), "135110000000001") << ManualName(manual);
        EXPECT_EQ(DadosField("dhRecbto"), "2011-09-16T10:20:30") << ManualName(manual);
    }
    // The 2.0.2a reader leaves nProt empty for the same authorised note.
    Fill(AuthorisedNote(), Manual::V202);
    EXPECT_EQ(DadosField("nProt"), "");
}

TEST_F(DanfeVersionsTest, DpecProtocolFromTheParametersOrFromTheNote) {
    // A type 4 note without protocol takes nProt and dhRecbto from the DPEC parameters. Under 4.0
    // its contingency phrase carries the note's reason.
    auto& reader = Prepare(BareNote("4"), Manual::V40);
    reader.SetProtocoloDPEC("DPEC-0001");
    reader.SetDataHoraDPEC("2011-09-16T11:00:00");
    reader.PopulaDataSet();
    EXPECT_EQ(DadosField("nProt"), "DPEC-0001");
    EXPECT_EQ(DadosField("dhRecbto"), "2011-09-16T11:00:00");
    EXPECT_EQ(DadosField("FraseContingencia"),
              "DANFE em Contingência - impresso em decorrência de problemas técnicos"
              " [Falha de comunicação com a SEFAZ & rede]");

    // An authorised DPEC note prints its own protocol, which then stays in the settings.
    reader.SetXml(Authorised("4"));
    // SetXml swaps the note on the same reader, so the DPEC parameters set above are still in
    // place, yet the note's own protocol is the one printed.
    reader.PopulaDataSet();
    EXPECT_EQ(DadosField("nProt"), "135110000000001");
    EXPECT_EQ(DadosField("dhRecbto"), "2011-09-16T10:20:30");
    // After the fill, the reader's DPEC settings hold the note's protocol and time instead of the
    // values set above.
    EXPECT_EQ(reader.GetProtocoloDPEC(), "135110000000001");
    EXPECT_EQ(reader.GetDataHoraDPEC(), "2011-09-16T10:20:30");
}

// The 36 digits of the contingency data, computed here on their own.
std::string ContingencyData(const std::string& digits35) {
    // Mod-11 check digit. Digits are weighted 2, 3, …, 9 from the right, starting again at 2 after
    // 9. The digit is 11 minus the remainder of the sum by 11, or 0 when the remainder is 0 or 1.
    // Example "123": 3×2 + 2×3 + 1×4 = 16, 16 % 11 = 5, digit 6, giving "1236".
    int sum = 0;
    int weight = 2;
    for (auto digit = digits35.rbegin(); digit != digits35.rend(); ++digit) {
        sum += (*digit - '0') * weight;
        weight = weight == 9 ? 2 : weight + 1;
    }
    const int remainder = sum % 11;
    // Appending one check digit to the 35 gives the 36 characters the dataset must hold.
    return digits35 + std::to_string(remainder < 2 ? 0 : 11 - remainder);
}

TEST_F(DanfeVersionsTest, ContingencyDataOfTypesTwoAndFive) {
    for (const Manual manual : {Manual::V30, Manual::V40}) {
        // Same fixture under both readers. The 35 digits below are 2 + 1 + 14 + 14 + 1 + 1 + 2, in
        // the order the comment lists them.
        Fill(DanfeFixture("contingency_note.xml"), manual);
        // Foreign recipient (99, no document), type 5, 1.013.754,50, ICMS highlighted by the
        // totals though the first item has no base, no ICMS ST, day 16.
        const std::string expected = ContingencyData(
            "99"
            "5"
            "00000000000000"
            "00000101375450"
            "1"
            "2"
            "16");
        EXPECT_EQ(DadosField("CodBarraDadosNFe"), expected) << ManualName(manual);
        // The length is checked on its own, so a wrong size is reported apart from a wrong digit.
        EXPECT_EQ(DadosField("CodBarraDadosNFe").size(), 36u);
        EXPECT_EQ(DadosField("nProt"), "");
        // The access key bar code is filled as usual beside the contingency data.
        EXPECT_EQ(DadosField("CodBarra"), "35110911222333000181550010000001231000001236");
    }
    // ICMS ST in the totals and a recipient with a CPF.
    Fill(ReplaceAll(ReplaceAll(BareNote("2"), "<vST>0.00</vST>", "<vST>12.00</vST>"),
                    "<xNome>Importadora del Sur S.A.</xNome>",
                    "<CPF>12345678909</CPF><xNome>Importadora del Sur S.A.</xNome>"),
         Manual::V30);
    // With vST at 12.00 the ST digit turns from 2 to 1 and the type from 5 to 2. The 11-digit CPF
    // fills the 14-digit document field with three leading zeros.
    EXPECT_EQ(DadosField("CodBarraDadosNFe"), ContingencyData("99"
                                                              "2"
                                                              "00012345678909"
                                                              "00000101375450"
                                                              "1"
                                                              "1"
                                                              "16"));

    // The 3.0 reader prints the phrase without the note's reason and leaves dhContingencia empty;
    // 4.0 fills both, as the next test shows.
    Fill(DanfeFixture("contingency_note.xml"), Manual::V30);
    EXPECT_EQ(DadosField("FraseContingencia"),
              "DANFE em Contingência - impresso em decorrência de problemas técnicos");
    EXPECT_EQ(DadosField("dhContingencia"), "");

    // 2.0.2a needs the checks off to read this fixture, and then yields no contingency data.
    auto& reader = Prepare(DanfeFixture("contingency_note.xml"), Manual::V202);
    reader.SetValidarRegrasNegocio(false);
    reader.PopulaDataSet();
    EXPECT_EQ(DadosField("CodBarraDadosNFe"), "");

    // An authorised type 3 note gets no contingency data either.
    Fill(Authorised("3"), Manual::V40);
    EXPECT_EQ(DadosField("CodBarraDadosNFe"), "");
}

TEST_F(DanfeVersionsTest, ContingencyReasonAndTimeOf40) {
    // Under 4.0 the note's reason is appended in brackets, dhCont fills dhContingencia and hSaiEnt
    // fills hSaida.
    Fill(DanfeFixture("contingency_note.xml"), Manual::V40);
    EXPECT_EQ(DadosField("FraseContingencia"),
              "DANFE em Contingência - impresso em decorrência de problemas técnicos"
              " [Falha de comunicação com a SEFAZ & rede]");
    EXPECT_EQ(DadosField("dhContingencia"), "2011-09-16T08:00:00");
    EXPECT_EQ(DadosField("hSaida"), "14:30:00");
}

TEST_F(DanfeVersionsTest, EntryOrExitCode) {
    struct Case {
        Manual manual;
        std::string_view tpNF;
        std::string_view expected;
    };
    // Only 2.0.2a recodes tpNF: 0 becomes 1, 1 becomes 2, and anything else comes out empty. 3.0
    // and 4.0 pass the digit through.
    const Case cases[] = {
        {Manual::V202, "0", "1"}, {Manual::V202, "1", "2"}, {Manual::V202, "7", ""},
        {Manual::V30, "0", "0"},  {Manual::V30, "1", "1"},  {Manual::V40, "0", "0"},
    };
    for (const Case& test : cases) {
        Fill(AuthorisedNote({{"<tpNF>1</tpNF>", "<tpNF>" + std::string(test.tpNF) + "</tpNF>"}}),
             test.manual);
        EXPECT_EQ(DadosField("nTpNF"), test.expected) << ManualName(test.manual) << test.tpNF;
    }
}

TEST_F(DanfeVersionsTest, FreightModeAndItsWords) {
    struct Case {
        std::string_view modFrete;
        std::string_view words;
    };
    // The words are what TraDescMod holds under 4.0. An unknown mode such as 5 gets none, though
    // its digit still reaches TraModFrete.
    const Case cases[] = {{"0", "0-Emitente"},
                          {"1", "1-Dest/Rem"},
                          {"2", "2-Terceiros"},
                          {"9", "9-Sem Frete"},
                          {"5", ""}};
    for (const Case& test : cases) {
        const std::string note =
            AuthorisedNote({{"<modFrete>0</modFrete>",
                             "<modFrete>" + std::string(test.modFrete) + "</modFrete>"}});
        for (const Manual manual : {Manual::V202, Manual::V30, Manual::V40}) {
            Fill(note, manual);
            EXPECT_EQ(DadosField("TraModFrete"), test.modFrete) << ManualName(manual);
            // The other readers leave TraDescMod empty for every mode.
            EXPECT_EQ(DadosField("TraDescMod"), manual == Manual::V40 ? test.words : "")
                << ManualName(manual) << " " << test.modFrete;
        }
    }
}

TEST_F(DanfeVersionsTest, TaxSituationOfSimplifiedRegimeAndServiceItems) {
    Fill(DanfeFixture("simples_nacional_and_service_items.xml"), Manual::V40);
    // The 4.0 reader gives one value per item, and the second item has none.
    EXPECT_EQ(Column(Itens(), "ItemCST"), (std::vector<std::string>{"102", "", "00"}));
    // The 3.0 reader shows the first CST of the item: the IPI's or the PIS's where ICMS has none.
    Fill(DanfeFixture("simples_nacional_and_service_items.xml"), Manual::V30);
    EXPECT_EQ(Column(Itens(), "ItemCST"), (std::vector<std::string>{"50", "01", "00"}));
}

TEST_F(DanfeVersionsTest, ExitTimeAndContingencyReasonAreEachNotesOwn) {
    // Two type 2 notes differing in exit time, contingency reason and contingency time. Each
    // record must keep its own values, so nothing leaks from the first note into the second.
    const std::string first =
        ReplaceAll(BareNote("2"), "<hSaiEnt>14:30:00</hSaiEnt>", "<hSaiEnt>08:00:00</hSaiEnt>");
    const std::string second =
        ReplaceAll(ReplaceAll(BareNote("2"), "Falha de comunicação com a SEFAZ &amp; rede",
                              "Servidor fora do ar"),
                   "<dhCont>2011-09-16T08:00:00</dhCont>", "<dhCont>2011-09-16T09:30:00</dhCont>");
    Fill(first + second, Manual::V40);
    ASSERT_EQ(Dados().RecordCount(), 2);
    Dados().First();
    EXPECT_EQ(DadosField("hSaida"), "08:00:00");
    EXPECT_TRUE(
        DadosField("FraseContingencia").ends_with(" [Falha de comunicação com a SEFAZ & rede]"));
    Dados().Next();
    // The second note keeps the fixture's exit time, while its reason and contingency time are the
    // replaced ones.
    EXPECT_EQ(DadosField("hSaida"), "14:30:00");
    EXPECT_TRUE(DadosField("FraseContingencia").ends_with(" [Servidor fora do ar]"));
    EXPECT_EQ(DadosField("dhContingencia"), "2011-09-16T09:30:00");
}

}  // namespace
}  // namespace trevolan::testing
