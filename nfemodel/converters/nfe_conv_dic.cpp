/*
 * Turns the layout's pipe-separated TXT into NF-e XML. Lines "C|", "D|" and "R|" open a header,
 * detail or footer block and load that block's dictionary. Each data line is then matched to the
 * dictionary line with the same number of "|", and that line's texts name the tags its values go
 * into. Key positions (the infNFe Id attribute and cDV) are kept as offsets in fMarcas and filled
 * in when the note ends. By then its date, state, CNPJ, model, series, number and code have been
 * captured. GeraNFs_Random repeats the conversion over template.txt with random note numbers.
 */
#include "nfemodel/converters/nfe_conv_dic.h"

#include <algorithm>
#include <array>

#include "foundation/nfe/access_key.h"
#include "foundation/files/app_paths.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/xml/xml_text.h"
#include "nfemodel/converters/converter_text.h"
#include "platform/convert.h"
#include "platform/file_io.h"
#include "platform/text.h"

namespace trevolan {

namespace {

constexpr std::array<std::string_view, 9> kVariantesICMS = {
    "ICMS00", "ICMS10", "ICMS20", "ICMS30", "ICMS40", "ICMS51", "ICMS60", "ICMS70", "ICMS90"};

// A line shorter than two characters yields itself, e.g. "C", which is no prefix.
std::string PrefixoDoBloco(const std::string& aLinha) {
    const std::string prefixo = aLinha.substr(0, 2);
    if (prefixo == "C|" || prefixo == "D|" || prefixo == "R|") return prefixo;
    return {};
}

// An empty line counts as a block line with an empty prefix, so it closes the current block.
bool EhLinhaDeBloco(const std::string& aLinha) {
    return aLinha.empty() || !PrefixoDoBloco(aLinha).empty();
}

// The index of the ICMS variant the line starts with, or -1.
int VarianteICMS(const std::string& aLinha) {
    // A line shorter than six characters is compared whole, so "ICMS" matches no variant.
    const auto found = std::find(kVariantesICMS.begin(), kVariantesICMS.end(),
                                 std::string_view(aLinha).substr(0, 6));
    return found == kVariantesICMS.end() ? -1 : static_cast<int>(found - kVariantesICMS.begin());
}

// The texts before each "|"; text after the last one is dropped.
std::vector<std::string> Valores(const std::string& aLinha) {
    // Example: "a|b|c" and "a|b|" both give {"a","b"}, so the count equals the number of "|".
    std::vector<std::string> valores;
    std::size_t inicio = 0;
    for (std::size_t fim; (fim = aLinha.find('|', inicio)) != std::string::npos; inicio = fim + 1)
        valores.push_back(aLinha.substr(inicio, fim - inicio));
    return valores;
}

long long ContarBarras(const std::string& aTexto) {
    return std::count(aTexto.begin(), aTexto.end(), '|');
}

// An element name, with "/" before it for a closing tag: the only markup a value may write.
bool EhNomeDeMarcacao(std::string_view aValor) {
    // Example: "/det" and "det" pass, while "det x", "9a" and "" fail.
    if (aValor.starts_with('/')) aValor.remove_prefix(1);
    const auto letra = [](char c) {
        return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || c == '_';
    };
    if (aValor.empty() || !letra(aValor.front())) return false;
    return std::all_of(aValor.begin(), aValor.end(), [&](char c) {
        return letra(c) || (c >= '0' && c <= '9') || c == '-' || c == '.';
    });
}

EvlxNFeCheckTXT LinhaSemDicionario(const std::string& aLinha) {
    return EvlxNFeCheckTXT::CreateFmt(
        "Arquivo TXT inválido. A linha não corresponde a nenhuma linha do dicionário do bloco: %s",
        {aLinha});
}

}  // namespace

// Seeds the generator from random_device, so note numbers differ from run to run.
TvlxNFeConvDic::TvlxNFeConvDic() : fGerador(std::random_device{}()) {}

void TvlxNFeConvDic::SetDiretorioTemplates(std::string value) {
    IncludeBackslash(value);
    fDiretorioTemplates = std::move(value);
}

// An empty prefix only clears the dictionary, so later data lines fail in LinhaDoDicionario. Any
// load error is replaced by EvlxNFeCheckTXT, which names only the prefix.
void TvlxNFeConvDic::CarregarDicionario(const std::string& aPrefixo) {
    fDicCampo.Clear();
    if (aPrefixo.empty()) return;
    const std::string_view nome = aPrefixo == "C|"   ? "dicCabecalho.txt"
                                  : aPrefixo == "D|" ? "dicDetalhe.txt"
                                                     : "dicRodape.txt";
    try {
        fDicCampo.LoadFromFile(ArquivoDoConversor(fDiretorioTemplates, nome));
    } catch (const Exception&) {
        throw EvlxNFeCheckTXT::CreateFmt("Não foi possível carregar o dicionário para o layout %s",
                                         {aPrefixo});
    }
}

void TvlxNFeConvDic::ChecarOrdemDosBlocos(const std::string& aAnterior,
                                          const std::string& aAtual) const {
    // Example: C|, D|, D|, R|, C| passes, while C|, R| fails on the third check. After "R|"
    // nothing is checked, so an empty line or any block may follow.
    if (aAnterior.empty() && aAtual.empty())
        throw EvlxNFeCheckTXT("Não é permitido iniciar Linha sem Caracter válido.");
    if (aAnterior.empty() && aAtual != "C|")
        throw EvlxNFeCheckTXT("O Arquivo deve ser iniciado com cabecalho - C.");
    if (aAnterior == "C|" && aAtual != "D|")
        throw EvlxNFeCheckTXT("O Cabecalho deve possuir pelo menos um registro de detalhe - D.");
    if (aAnterior == "D|" && aAtual != "D|" && aAtual != "R|")
        throw EvlxNFeCheckTXT::CreateFmt("A NF: %s não foi finalizada com o registro de Rodape - R",
                                         {fNRNota});
}

std::size_t TvlxNFeConvDic::LinhaDoDicionario(const std::string& aLinha,
                                              std::size_t aContador) const {
    // An empty dictionary means the data line came before any block line or right after an empty
    // line.
    if (fDicCampo.Count() == 0)
        throw EvlxNFeCheckTXT(
            "Arquivo TXT inválido. Não foi possível identificar início de Bloco (C/D/R).");
    const int variante = VarianteICMS(aLinha);
    const std::size_t linha = aContador + static_cast<std::size_t>(std::max(variante, 0));
    if (linha >= fDicCampo.Count()) throw LinhaSemDicionario(aLinha);
    const long long barrasTexto = ContarBarras(aLinha);
    const long long barrasDicionario = ContarBarras(fDicCampo[linha]);
    // Only that one dictionary line is tried; a different "|" count throws rather than trying
    // another line.
    if (barrasTexto != barrasDicionario)
        throw EvlxNFeCheckTXT::CreateFmt("%s\rPossui %d.\rQuando deveria ter: %d",
                                         {aLinha, barrasTexto, barrasDicionario});
    return linha;
}

void TvlxNFeConvDic::EscreverValor(const std::string& aTag, std::string aValor) {
    // The last character of the tag is dropped to get the element and attribute: tag "det nItem*"
    // with value "1" writes <det nItem="1"> and leaves the element open.
    if (aTag.find('*') != std::string::npos) {
        const std::string nome = aTag.substr(0, aTag.size() - 1);
        if (nome == "infNFe Id") {
            // The Id is only known when the note ends, so the offset just after "=" is recorded
            // with true and filled by FinalizarNota.
            fSxml += "<infNFe Id=";
            fMarcas.emplace_back(fSxml.size(), true);
            fSxml += " >";
        } else {
            fSxml += "<" + nome + "=\"" + EscapeXmlText(aValor, true) + "\">";
        }
        return;
    }
    // The check digit is the key's last character, so cDV gets an empty slot marked false.
    if (aTag == "cDV") {
        fSxml += "<cDV>";
        fMarcas.emplace_back(fSxml.size(), false);
        fSxml += "</cDV>";
        return;
    }
    // The placeholders take the CNPJ and state given to GeraNFs_Random or captured earlier, and
    // the last note number.
    if (aValor == "%CNPJ")
        aValor = fCNPJ;
    else if (aValor == "%UF")
        aValor = fUF;
    else if (aValor == "%nNF")
        aValor = fNRNota;

    // Markup comes from the layout's own tags; a "/" value closes only under a closing tag.
    const bool marcacao = aTag == "??" || aTag == "/??" || aTag == aValor ||
                          (aTag.starts_with('/') && aValor.starts_with('/'));
    if (marcacao && !EhNomeDeMarcacao(aValor))
        throw EvlxNFeCheckTXT::CreateFmt("Arquivo TXT inválido. Nome de tag inválido: %s",
                                         {aValor});
    // A plain value that is empty writes nothing, so that element is left out.
    if (marcacao)
        fSxml += "<" + aValor + ">";
    else if (!aValor.empty())
        fSxml += "<" + aTag + ">" + EscapeXmlText(aValor) + "</" + aTag + ">";

    // cUF and CNPJ are captured only until a "dest" tag is seen, so the recipient's CNPJ never
    // replaces the issuer's. The captures use the value after placeholder substitution.
    if (fFlagEmit && aTag == "cUF") fUF = aValor;
    if (fFlagEmit && aTag == "CNPJ") fCNPJ = aValor;
    if (aTag == "mod") fModelo = aValor;
    if (aTag == "serie") fSerie = aValor;
    if (aTag == "cNF") fCodigo = aValor;
    if (aTag == "nNF") fNRNota = aValor;
    if (aTag == "dEmi") fDtEmissao = aValor;
    if (aTag == "tpEmis") fTpEmis = aValor;
    if (aTag == "dest") fFlagEmit = false;
}

// LinhaDoDicionario has already checked that both lines have the same "|" count, so both vectors
// are the same size and tags[e] stays in range.
void TvlxNFeConvDic::EscreverLinha(const std::string& aLinha, const std::string& aTags) {
    const std::vector<std::string> valores = Valores(aLinha);
    const std::vector<std::string> tags = Valores(aTags);
    for (std::size_t e = 0; e < valores.size(); ++e) EscreverValor(tags[e], valores[e]);
}

void TvlxNFeConvDic::FinalizarNota(const std::string& aVersao) {
    // A note without key slots has no key computed.
    if (fMarcas.empty()) return;
    // Version "2.00" uses GeraChaveNFe40, which includes tpEmis; every other version uses
    // GeraChaveNFe30, which does not.
    const std::string chave =
        aVersao == "2.00"
            ? GeraChaveNFe40(fDtEmissao, fUF, fCNPJ, fModelo, fSerie, fNRNota, fTpEmis, fCodigo)
            : GeraChaveNFe30(fDtEmissao, fUF, fCNPJ, fModelo, fSerie, fNRNota, fCodigo);
    // With key K this makes <infNFe Id="NFeK" versao="2.00" > at the marked slot.
    const std::string id = "\"NFe" + chave + "\" versao=\"" + aVersao + "\"";
    const std::string digito = chave.substr(chave.size() - 1);
    // From the end, so that the earlier offsets stay valid.
    for (auto marca = fMarcas.rbegin(); marca != fMarcas.rend(); ++marca)
        fSxml.insert(marca->first, marca->second ? id : digito);
    fMarcas.clear();
}

std::string TvlxNFeConvDic::Converter(bool /*aFlagEmit*/, const std::string& Versao) {
    // Only a regular file: a device or FIFO named here would be read without end.
    if (!FileExists(fArquivo))
        throw EvlxFileNotFoundException::CreateFmt("Arquivo TXT não encontrado: %s", {fArquivo});
    StringList texto;
    texto.LoadFromFile(fArquivo);
    // Only the output, the marks and the flag are reset; the captured note fields carry over until
    // a later line replaces them.
    fSxml.clear();
    fMarcas.clear();
    fFlagEmit = true;
    std::string anterior;
    std::size_t contador = 0;
    for (const std::string& linha : texto.Lines()) {
        if (EhLinhaDeBloco(linha)) {
            const std::string prefixo = PrefixoDoBloco(linha);
            ChecarOrdemDosBlocos(anterior, prefixo);
            if (prefixo == "C|") {
                // A new header first completes the previous note's keys. On the first header there
                // are no marks, so FinalizarNota returns at once.
                FinalizarNota(Versao);
                fFlagEmit = true;
            }
            anterior = prefixo;
            CarregarDicionario(prefixo);
            contador = 1;
            continue;
        }
        const std::size_t d = LinhaDoDicionario(linha, contador);
        EscreverLinha(linha, fDicCampo[d]);
        if (VarianteICMS(linha) < 0) {
            // Data lines must follow dictionary order with none skipped, because the next line is
            // expected at the next dictionary line.
            contador = d + 1;
            continue;
        }
        // After an ICMS line, matching jumps to the first dictionary line that starts with "PIS",
        // which skips the other variants' lines.
        const auto pis = std::find_if(fDicCampo.Lines().begin(), fDicCampo.Lines().end(),
                                      [](const std::string& l) { return l.starts_with("PIS"); });
        if (pis == fDicCampo.Lines().end()) throw LinhaSemDicionario(linha);
        contador = static_cast<std::size_t>(pis - fDicCampo.Lines().begin());
    }
    // Completes the keys of the last note, since no further header comes to do it.
    FinalizarNota(Versao);
    return fSxml;
}

// Example: UF "035" becomes "35", and a non-numeric UF throws. Only the code-point count of CNPJ
// is checked. Each note gets a number from 0 to 9999998 and reaches the XML through "%nNF". The
// converted notes are joined with no separator.
std::string TvlxNFeConvDic::GeraNFs_Random(int Qtde, const std::string& UF, const std::string& CNPJ,
                                           const std::string& Versao) {
    if (Qtde <= 0) throw EvlxNFeCheckTXT("Quantidade de Nfs Inválido ");
    try {
        fUF = IntToStr(StrToInt(UF));
    } catch (const EConvertError&) {
        throw EvlxNFeCheckTXT("Valor para UF inválido. ");
    }
    if (CodePointCount(CNPJ) != 14) throw EvlxNFeCheckTXT("CNPJ deve conter 14 dígitos. ");
    fCNPJ = CNPJ;
    std::uniform_int_distribution<int> numero(0, 9999998);
    std::string resultado;
    for (int nota = 0; nota < Qtde; ++nota) {
        fNRNota = std::to_string(numero(fGerador));
        fArquivo = ArquivoDoConversor(fDiretorioTemplates, "template.txt");
        resultado += Converter(false, Versao);
    }
    return resultado;
}

}  // namespace trevolan
