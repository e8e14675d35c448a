/*
 * Checks the NF-e access key routines. GeraChaveNFe40 and GeraChaveNFe30 compose keys in two
 * layouts, DecodificaChaveNFe splits a key back into fields, ValidaDigitoChaveNFe checks its last
 * digit, and MontaDadosContingencia builds the contingency digits. Expected keys are fixed
 * constants worked out by hand, so the generator and the validator are tested against known values
 * as well as against each other. Failure tests point the program folder at a fresh TemporaryFolder
 * through ProgramFolderOverride and read nfe_exception.log there to see which exceptions get
 * logged.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "fixtures/test_support.h"
#include "foundation/nfe/access_key.h"
#include "foundation/exceptions/exceptions.h"
#include "platform/exception.h"

namespace trevolan {
namespace {

using testing::ProgramFolderOverride;
using testing::ReadFile;
using testing::TemporaryFolder;

// Published example of the integration manual; its check digit is 3.
constexpr const char* kManualKey = "35080599999090910270550010000000015180051273";
// Computed by hand: 35 1112 11222333000181 55 001 000000123 1 12345678, weighted sum 226.
constexpr const char* kKey40 = "35111211222333000181550010000001231123456783";
// The same note in the older layout with an empty series and a nine-digit cNF.
constexpr const char* kKey30 = "35111211222333000181550000000001230123456789";

// Arguments run date, cUF, CNPJ, model, series, nNF, tpEmis, cNF. The date gives AAMM "1112", the
// series is padded to "001", and nNF is padded to nine digits.
TEST(AccessKeyTest, ComposesTheKeyOfEachManual) {
    EXPECT_EQ(
        GeraChaveNFe40("2011-12-05", "35", "11222333000181", "55", "1", "123", "1", "12345678"),
        kKey40);
    // Manual 3.0 takes no tpEmis. Its empty series becomes "000" and the cNF "12345678" is padded
    // to nine digits as "012345678", which moves the check digit to 9.
    EXPECT_EQ(GeraChaveNFe30("2011-12-05", "35", "11222333000181", "55", "", "123", "12345678"),
              kKey30);
    // cUF is padded, the day of the date is never read.
    EXPECT_EQ(GeraChaveNFe40("2011-12-31", "35", "11222333000181", "55", "001", "000000123", "1",
                             "12345678"),
              kKey40);
}

// The ten-digit nNF keeps all its digits instead of being truncated to nine, so the key grows from
// 44 to 45 characters.
TEST(AccessKeyTest, OverLongFieldsAreNotCut) {
    const std::string key =
        GeraChaveNFe30("2011-12-05", "35", "11222333000181", "55", "1", "1234567890", "1");
    EXPECT_EQ(key.size(), 45u);
}

TEST(AccessKeyTest, RoundTripThroughDecodeAndDigitCheck) {
    const std::string key =
        GeraChaveNFe40("2011-12-05", "35", "11222333000181", "55", "1", "123", "1", "12345678");
    TvlxDecodeChaveNFe fields;
    DecodificaChaveNFe(key, TVersaoManual::vm40, fields);
    EXPECT_EQ(fields.cUF, "35");
    EXPECT_EQ(fields.AAMM, "1112");
    EXPECT_EQ(fields.CNPJ, "11222333000181");
    EXPECT_EQ(fields.Modelo, "55");
    EXPECT_EQ(fields.Serie, "001");
    EXPECT_EQ(fields.nNF, "000000123");
    EXPECT_EQ(fields.tpEmis, "1");
    EXPECT_EQ(fields.cNF, "12345678");
    EXPECT_EQ(fields.cDV, "3");
    EXPECT_TRUE(ValidaDigitoChaveNFe(key, TVersaoManual::vm40));

    // The same key read in the 3.0 layout: the positions that 4.0 splits into tpEmis "1" and cNF
    // "12345678" become the single nine-digit cNF, while the check digit stays where it was.
    DecodificaChaveNFe(key, TVersaoManual::vm30, fields);
    EXPECT_EQ(fields.tpEmis, "");
    EXPECT_EQ(fields.cNF, "112345678");
    EXPECT_EQ(fields.cDV, "3");
}

// Each key is checked under all three manuals and must get the same verdict. The two invalid cases
// take valid keys and replace only their last digit: 3 becomes 4, and kKey40's 3 becomes 0.
TEST(AccessKeyTest, DigitCheckGivesTheSameAnswerForEveryManual) {
    std::string wrongDigit = kManualKey;
    wrongDigit.back() = '4';
    struct Case {
        std::string key;
        bool valid;
    } const cases[] = {
        {kManualKey, true},
        {kKey40, true},
        {kKey30, true},
        {"35140222257735000138552443253123071430458314", true},
        {"35180834128745000152550010000476861118934859", true},
        {wrongDigit, false},
        {"35111211222333000181550010000001231123456780", false},
    };
    for (const auto& c : cases) {
        for (const auto versao : {TVersaoManual::vm202a, TVersaoManual::vm30, TVersaoManual::vm40})
            EXPECT_EQ(ValidaDigitoChaveNFe(c.key, versao), c.valid) << c.key;
    }
}

TEST(AccessKeyTest, DigitCheckOfNonDigitsRaises) {
    TemporaryFolder folder;
    // Exceptions raised below may write to the program folder, so the override keeps that output
    // inside the temporary folder.
    ProgramFolderOverride programFolder(folder.Path());
    // Letters in the CNPJ positions fail its integer check; elsewhere the digit conversion.
    EXPECT_THROW(
        ValidaDigitoChaveNFe("351112112223330001AB550010000001231123456783", TVersaoManual::vm40),
        EvlxNFeCheckTXT);
    EXPECT_THROW(
        ValidaDigitoChaveNFe("351112112223330001815500100000012311234X6783", TVersaoManual::vm30),
        EConvertError);
    // The check digit itself is compared as text.
    EXPECT_FALSE(
        ValidaDigitoChaveNFe("3511121122233300018155001000000123112345678X", TVersaoManual::vm30));
    // A letter in the cUF positions also fails the digit conversion, even under manual 4.0.
    EXPECT_THROW(
        ValidaDigitoChaveNFe("3A111211222333000181550010000001231123456783", TVersaoManual::vm40),
        EConvertError);
}

TEST(AccessKeyTest, DecodeRefusesWrongLengthsAndUnknownVersions) {
    TvlxDecodeChaveNFe fields;
    // A sentinel: if a refused call wrote any field, the final check would see cUF changed.
    fields.cUF = "untouched";
    // One key is a character short (43) and one a character long (45); both must be refused with
    // the exact-length message.
    for (const std::string& key :
         {std::string(kManualKey).substr(0, 43), std::string(kManualKey) + "0"}) {
        try {
            DecodificaChaveNFe(key, TVersaoManual::vm40, fields);
            ADD_FAILURE() << key;
        } catch (const EvlxCheckParams& failure) {
            EXPECT_EQ(failure.Message(),
                      "A Chave da NFe " + key + " deve possuir exatamente 44 dígitos.");
        }
    }
    TemporaryFolder folder;
    ProgramFolderOverride programFolder(folder.Path());
    try {
        // 7 is not one of the manual versions named in this file, so decoding must stop with the
        // unsupported-version exception.
        DecodificaChaveNFe(kManualKey, static_cast<TVersaoManual>(7), fields);
        ADD_FAILURE();
    } catch (const EvlxChaveNFeException& failure) {
        EXPECT_STREQ(failure.what(), "Versão de Manual não suportada para decodificação.");
    }
    EXPECT_EQ(fields.cUF, "untouched");
}

// One expected failure: a label, the call to make, the exception's ClassName, its Message, and
// whether that message must appear in nfe_exception.log.
struct FailureCase {
    const char* what;
    std::function<void()> call;
    const char* className;
    std::string message;
    bool logs;
};

// Cases are ordered by the generator's check order. Each call also carries fields that would fail
// a later check (for example date "bad" or an empty cUF), so only the first check may fire. For
// 4.0 the order runs CNPJ, then cNF length, tpEmis, date and required fields; for 3.0 it runs
// date, then required fields, then CNPJ. EvlxCheckParams failures are expected not to be logged.
TEST(AccessKeyTest, GeneratorFailuresComeInTheirOrderWithTheirClassesAndMessages) {
    const FailureCase cases[] = {
        {"40: empty CNPJ is checked first", [] { GeraChaveNFe40("", "", "", "", "", "", "", ""); },
         "EvlxNFeCheckTXT", "O campo CNPJ:  deve ser um número Inteiro", true},
        {"40: CNPJ not an integer",
         [] { GeraChaveNFe40("2011-12-05", "35", "11.222.333", "55", "1", "1", "1", "123456789"); },
         "EvlxNFeCheckTXT", "O campo CNPJ: 11.222.333 deve ser um número Inteiro", true},
        {"40: nine-digit cNF before tpEmis",
         [] { GeraChaveNFe40("bad", "35", "11222333000181", "55", "1", "1", "", "123456789"); },
         "EvlxCheckParams",
         "O Código da nota(cNF) \"123456789\", excede o máximo de 8 dígitos (Manual 4.01)", false},
        {"40: empty tpEmis before the date and the required fields",
         [] { GeraChaveNFe40("bad", "", "11222333000181", "", "1", "", "", "1"); },
         "EvlxCheckParams", "O valor do tipo de emissão(tpEmis) \"\" é inesperado.", false},
        {"40: two-character tpEmis",
         [] { GeraChaveNFe40("2011-12-05", "35", "1", "55", "1", "1", "12", "1"); },
         "EvlxCheckParams", "O valor do tipo de emissão(tpEmis) \"12\" é inesperado.", false},
        {"40: date", [] { GeraChaveNFe40("2011-12-5", "", "1", "", "1", "", "1", "1"); },
         "EvlxNFeCheckParams", "2011-12-5 Data de Emissão no Formato inválido. Utilizar YYYY-MM-DD",
         true},
        {"40: required fields",
         [] { GeraChaveNFe40("2011-12-05", "", "1", "55", "", "", "1", "1"); },
         "EvlxNFeCheckParams",
         "Os Campos: Código da UF Emitente =  \rCNPJ do Emitente = 1 \rCódigo do Modelo do "
         "Documento Fiscal = 55 "
         "\rNúmero da Nota Fiscal = \rTipo de emissão = 1\rCódigo (controle do sistema) Nota "
         "Fiscal = 1\rsão "
         "campos obrigatórios para o cálculo do dígito verificador.",
         true},
        {"30: date before everything",
         [] { GeraChaveNFe30("05/12/2011x", "", "x", "", "", "", ""); }, "EvlxNFeCheckParams",
         "05/12/2011x Data de Emissão no Formato inválido. Utilizar YYYY-MM-DD", true},
        {"30: required fields before the CNPJ",
         [] { GeraChaveNFe30("2011-12-05", "35", "x", "55", "", "1", ""); }, "EvlxNFeCheckParams",
         "Os Campos: Código da UF Emitente =  35\rCNPJ do Emitente = x \rCódigo do Modelo do "
         "Documento Fiscal = "
         "55 \rNúmero da Nota Fiscal = 1\rCódigo (controle do sistema) Nota Fiscal = \rsão campos "
         "obrigatórios "
         "para o cálculo do dígito verificador.",
         true},
        {"30: CNPJ", [] { GeraChaveNFe30("2011-12-05", "35", "x", "55", "", "1", "2"); },
         "EvlxNFeCheckTXT", "O campo CNPJ: x deve ser um número Inteiro", true},
        {"contingency: recipient not a number",
         [] { MontaDadosContingencia("35", "2", "ISENTO", "1", "1", "2", "05"); },
         "EvlxNFeCheckTXT", "O campo CNPJ: ISENTO deve ser um número Inteiro", true},
    };
    for (const auto& c : cases) {
        // A fresh folder per case means the log read afterwards holds only what this case wrote.
        TemporaryFolder folder;
        ProgramFolderOverride programFolder(folder.Path());
        try {
            c.call();
            ADD_FAILURE() << c.what << ": no exception";
        } catch (const EvlxException& failure) {
            EXPECT_STREQ(failure.ClassName(), c.className) << c.what;
            EXPECT_EQ(failure.Message(), c.message) << c.what;
        }
        const std::string log = ReadFile(folder.Path() + "nfe_exception.log");
        // The message's presence in the log must match logs exactly, so a logged EvlxCheckParams
        // fails the case just as a missing NFe-check entry does.
        EXPECT_EQ(log.find(c.message) != std::string::npos, c.logs) << c.what << "\n" << log;
    }
}

// The 36 characters are cUF (2), a one-digit field, the 14-digit document, the value padded to 14,
// two one-digit flags, the day (2) and one check digit. With one-digit inputs only cUF and the
// value grow: 2+1+1+14+1+1+1+1 = 22.
TEST(ContingencyDataTest, ThirtySixDigitsWithTheirCheckDigit) {
    // 35 + 1 + 11222333000181 + value 12345 padded to 14 + flags 1 and 2 + day 05, digit 2.
    EXPECT_EQ(MontaDadosContingencia("35", "1", "11222333000181", "12345", "1", "2", "05"),
              "351112223330001810000000001234512052");
    // Only cUF and the value are padded; the caller formats the rest.
    EXPECT_EQ(MontaDadosContingencia("5", "1", "1", "1", "1", "2", "5").size(), 22u);
}

}  // namespace
}  // namespace trevolan
