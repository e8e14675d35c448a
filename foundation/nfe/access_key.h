#pragma once

#include <string>
#include <string_view>

#include "foundation/nfe/nfe_versions.h"

// The 44-digit access key of an NF-e (chave de acesso) and the contingency data string.
//
// Key layout, 1-based positions: cUF 1-2, AAMM 3-6, CNPJ 7-20, Modelo 21-22, Serie 23-25,
// nNF 26-34, then cNF 35-43 (manuals 2.0.2a and 3.0) or tpEmis 35 and cNF 36-43 (manual 4.0),
// and the modulus-11 check digit cDV at 44.
namespace trevolan {

struct TvlxDecodeChaveNFe {
    std::string cUF;
    std::string AAMM;
    std::string CNPJ;
    std::string Modelo;
    std::string Serie;
    std::string nNF;
    std::string tpEmis;  // empty before manual 4.0
    std::string cNF;
    std::string cDV;
};

// The key of manuals 2.0.2a and 3.0. The date is "YYYY-MM-DD" (its day is not used); numbers
// are padded with zeros on the left but never cut, so an over-long field gives a longer key.
std::string GeraChaveNFe30(std::string_view dataEmissao, std::string_view cUF,
                           std::string_view CNPJ, std::string_view Modelo, std::string_view Serie,
                           std::string_view nNF, std::string_view cNF);
// The key of manual 4.0, with the emission type and an eight-digit cNF.
std::string GeraChaveNFe40(std::string_view dataEmissao, std::string_view cUF,
                           std::string_view CNPJ, std::string_view Modelo, std::string_view Serie,
                           std::string_view nNF, std::string_view tpEmis, std::string_view cNF);

// Splits a 44-character key by the layout of the manual version. Raises before filling
// anything.
void DecodificaChaveNFe(std::string_view chave, TVersaoManual versao, TvlxDecodeChaveNFe& decode);

// True when the key's 44th character is the check digit of its first 43.
bool ValidaDigitoChaveNFe(std::string_view chave, TVersaoManual versao);

// The 36 digits printed on a contingency DANFE: cUF padded to 2, tpEmis, the recipient's CNPJ
// or CPF, the value padded to 14, the two ICMS flags and the day, then their check digit.
std::string MontaDadosContingencia(std::string_view cUF, std::string_view tpEmis,
                                   std::string_view CNPJ, std::string_view valor,
                                   std::string_view icmsProprio, std::string_view icmsSubstituicao,
                                   std::string_view dia);

}  // namespace trevolan
