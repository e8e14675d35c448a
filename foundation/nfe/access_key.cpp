/*
 * Builds and checks the 44-digit NF-e access key and the contingency data string. The two
 * generators validate their inputs in a fixed order. They pad the numeric fields with zeros on the
 * left and append a modulus-11 check digit with weights up to 9. DecodificaChaveNFe cuts a key
 * into fields by manual version. ValidaDigitoChaveNFe feeds those fields back through the matching
 * generator and compares the rebuilt last character with the key's own.
 */
#include "foundation/nfe/access_key.h"

#include <cstdint>

#include "foundation/nfe/check_digits.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/text/text_helpers.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace trevolan {
namespace {

constexpr const char* kDateMessage = "%s Data de Emissão no Formato inválido. Utilizar YYYY-MM-DD";

// CNPJ goes into the key unpadded, so it must parse as a 64-bit integer. A 14-digit CNPJ fits
// easily.
void CheckCnpjIsInteger(std::string_view cnpj) {
    std::int64_t value = 0;
    if (!TryStrToInt64(cnpj, value))
        throw EvlxNFeCheckTXT::CreateFmt("O campo CNPJ: %s deve ser um número Inteiro", {cnpj});
}

// Only the length in code points is checked, so any ten-character text passes here.
void CheckDateLength(std::string_view dataEmissao) {
    if (CodePointCount(dataEmissao) != 10)
        throw EvlxNFeCheckParams::CreateFmt(kDateMessage, {dataEmissao});
}

// Characters 3-4 and 6-7 of "YYYY-MM-DD".
std::string YearAndMonth(std::string_view dataEmissao) {
    return Copy(dataEmissao, 3, 2) + Copy(dataEmissao, 6, 2);
}

// Weights run 2 to 9 from the right. For "123": 3*2 + 2*3 + 1*4 = 16, remainder 5, giving "1236".
std::string WithCheckDigit(const std::string& digits) {
    return digits + Modulo11(digits, 9, Modulo11Result::CheckDigit);
}

}  // namespace

std::string GeraChaveNFe30(std::string_view dataEmissao, std::string_view cUF,
                           std::string_view CNPJ, std::string_view Modelo, std::string_view Serie,
                           std::string_view nNF, std::string_view cNF) {
    CheckDateLength(dataEmissao);
    if (cUF.empty() || CNPJ.empty() || Modelo.empty() || nNF.empty() || cNF.empty())
        throw EvlxNFeCheckParams::CreateFmt(
            "Os Campos: Código da UF Emitente =  %s\rCNPJ do Emitente = %s \rCódigo do Modelo do "
            "Documento Fiscal = %s \rNúmero da Nota Fiscal = %s\rCódigo (controle do sistema) Nota "
            "Fiscal = %s\rsão campos obrigatórios para o cálculo do dígito verificador.",
            {cUF, CNPJ, Modelo, nNF, cNF});
    CheckCnpjIsInteger(CNPJ);
    // Widths 2+4+14+2+3+9+9 make 43 digits before the check digit, but only when CNPJ has exactly
    // 14 digits and no field exceeds its width. For example, cUF "5" becomes "05" and nNF "123"
    // becomes "000000123".
    return WithCheckDigit(PadLeftZeros(cUF, 2) + YearAndMonth(dataEmissao) + std::string(CNPJ) +
                          std::string(Modelo) + PadLeftZeros(Serie, 3) + PadLeftZeros(nNF, 9) +
                          PadLeftZeros(cNF, 9));
}

std::string GeraChaveNFe40(std::string_view dataEmissao, std::string_view cUF,
                           std::string_view CNPJ, std::string_view Modelo, std::string_view Serie,
                           std::string_view nNF, std::string_view tpEmis, std::string_view cNF) {
    // The order of checks decides which message a caller sees: CNPJ, then the cNF and tpEmis
    // lengths, then the date, then empty fields. An empty tpEmis is therefore refused by the
    // length-1 check, never by the required-fields message.
    CheckCnpjIsInteger(CNPJ);
    if (CodePointCount(cNF) > 8)
        throw EvlxCheckParams::CreateFmt(
            "O Código da nota(cNF) \"%s\", excede o máximo de 8 dígitos (Manual 4.01)", {cNF});
    if (CodePointCount(tpEmis) != 1)
        throw EvlxCheckParams::CreateFmt("O valor do tipo de emissão(tpEmis) \"%s\" é inesperado.",
                                         {tpEmis});
    CheckDateLength(dataEmissao);
    if (cUF.empty() || CNPJ.empty() || Modelo.empty() || nNF.empty() || tpEmis.empty() ||
        cNF.empty())
        throw EvlxNFeCheckParams::CreateFmt(
            "Os Campos: Código da UF Emitente =  %s\rCNPJ do Emitente = %s \rCódigo do Modelo do "
            "Documento Fiscal = %s \rNúmero da Nota Fiscal = %s\rTipo de emissão = %s\rCódigo "
            "(controle do sistema) Nota Fiscal = %s\rsão campos obrigatórios para o cálculo do "
            "dígito verificador.",
            {cUF, CNPJ, Modelo, nNF, tpEmis, cNF});
    // The widths 2+4+14+2+3+9+1+8 give 43 digits. cNF takes 8 rather than 9 because tpEmis
    // occupies position 35.
    return WithCheckDigit(PadLeftZeros(cUF, 2) + YearAndMonth(dataEmissao) + std::string(CNPJ) +
                          std::string(Modelo) + PadLeftZeros(Serie, 3) + PadLeftZeros(nNF, 9) +
                          std::string(tpEmis) + PadLeftZeros(cNF, 8));
}

// Fields are gathered in a local and moved into decode only at the end. The unsupported-version
// throw comes after seven fields are filled, yet decode stays untouched.
void DecodificaChaveNFe(std::string_view chave, TVersaoManual versao, TvlxDecodeChaveNFe& decode) {
    if (CodePointCount(chave) != 44)
        throw EvlxCheckParams::CreateFmt("A Chave da NFe %s deve possuir exatamente 44 dígitos.",
                                         {chave});
    TvlxDecodeChaveNFe fields;
    fields.cUF = Copy(chave, 1, 2);
    fields.AAMM = Copy(chave, 3, 4);
    fields.CNPJ = Copy(chave, 7, 14);
    fields.Modelo = Copy(chave, 21, 2);
    fields.Serie = Copy(chave, 23, 3);
    fields.nNF = Copy(chave, 26, 9);
    fields.cDV = Copy(chave, 44, 1);
    switch (versao) {
        case TVersaoManual::vm202a:
        case TVersaoManual::vm30:
            fields.cNF = Copy(chave, 35, 9);
            break;
        case TVersaoManual::vm40:
            fields.tpEmis = Copy(chave, 35, 1);
            fields.cNF = Copy(chave, 36, 8);
            break;
        default:
            throw EvlxChaveNFeException("Versão de Manual não suportada para decodificação.");
    }
    decode = std::move(fields);
}

// Decoding or rebuilding raises rather than returning false: a wrong length, an unsupported
// version, or a CNPJ part that does not parse as an integer.
bool ValidaDigitoChaveNFe(std::string_view chave, TVersaoManual versao) {
    TvlxDecodeChaveNFe fields;
    DecodificaChaveNFe(chave, versao, fields);
    // The generators need ten characters but read only year and month, so day 01 is filler: AAMM
    // "YYMM" becomes "20YY-MM-01".
    const std::string date = "20" + Copy(fields.AAMM, 1, 2) + "-" + Copy(fields.AAMM, 3, 2) + "-01";
    const std::string rebuilt =
        versao == TVersaoManual::vm40
            ? GeraChaveNFe40(date, fields.cUF, fields.CNPJ, fields.Modelo, fields.Serie, fields.nNF,
                             fields.tpEmis, fields.cNF)
            : GeraChaveNFe30(date, fields.cUF, fields.CNPJ, fields.Modelo, fields.Serie, fields.nNF,
                             fields.cNF);
    // Decoded fields have their full widths, so the rebuilt key has 44 characters and its last is
    // the freshly computed digit.
    return Copy(rebuilt, 44, 1) == fields.cDV;
}

// No field is checked for length here, and only cUF and valor are padded. With a 14-digit CNPJ,
// one-character flags and a two-digit day, the body is 2+1+14+14+1+1+2 = 35 digits; the check
// digit makes 36.
std::string MontaDadosContingencia(std::string_view cUF, std::string_view tpEmis,
                                   std::string_view CNPJ, std::string_view valor,
                                   std::string_view icmsProprio, std::string_view icmsSubstituicao,
                                   std::string_view dia) {
    CheckCnpjIsInteger(CNPJ);
    return WithCheckDigit(PadLeftZeros(cUF, 2) + std::string(tpEmis) + std::string(CNPJ) +
                          PadLeftZeros(valor, 14) + std::string(icmsProprio) +
                          std::string(icmsSubstituicao) + std::string(dia));
}

}  // namespace trevolan
