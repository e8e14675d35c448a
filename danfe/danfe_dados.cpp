#include "danfe/danfe_dados.h"

#include <array>
#include <utility>

#include "danfe/danfe_dados_fields_p.h"
#include "danfe/danfe_dados_input_p.h"
#include "danfe/danfe_dados_section_p.h"
#include "danfe/danfe_dados_tags_p.h"
#include "danfe/danfe_values.h"
#include "foundation/xml/tag_value.h"
#include "platform/convert.h"
#include "platform/text.h"

namespace trevolan {

namespace {

// The state-code list: the IBGE codes of the 27 states and "EX" (foreign) with 99.
constexpr std::array<std::pair<std::string_view, std::string_view>, 28> kCodigosUF = {{
    {"AC", "12"}, {"AL", "27"}, {"AP", "16"}, {"AM", "13"}, {"BA", "29"}, {"CE", "23"},
    {"DF", "53"}, {"ES", "32"}, {"GO", "52"}, {"MA", "21"}, {"MT", "51"}, {"MS", "50"},
    {"MG", "31"}, {"PA", "15"}, {"PB", "25"}, {"PR", "41"}, {"PE", "26"}, {"PI", "22"},
    {"RJ", "33"}, {"RN", "24"}, {"RS", "43"}, {"RO", "11"}, {"RR", "14"}, {"SC", "42"},
    {"SP", "35"}, {"SE", "28"}, {"TO", "17"}, {"EX", "99"},
}};

constexpr std::string_view kFrasePrevisao = "PREVISÃO DE DANFE. SEM VALOR FISCAL";

// Drops the parsed input, and the note that points into it, when a fill ends however it ends.
class InputRelease {
public:
    InputRelease(std::unique_ptr<DanfeInput>& input, XmlNode& note, const TaggedText*& noteTags)
        : input_(input), note_(note), noteTags_(noteTags) {}
    ~InputRelease() {
        noteTags_ = nullptr;
        note_ = XmlNode();
        input_.reset();
    }
    InputRelease(const InputRelease&) = delete;
    InputRelease& operator=(const InputRelease&) = delete;

private:
    std::unique_ptr<DanfeInput>& input_;
    XmlNode& note_;
    const TaggedText*& noteTags_;
};

}  // namespace

TvlxNFeDanfeDados::TvlxNFeDanfeDados() : fields_(std::make_unique<DanfeFields>(datasets_)) {}

TvlxNFeDanfeDados::~TvlxNFeDanfeDados() = default;

void TvlxNFeDanfeDados::SetXml(std::string value) {
    xml_ = std::move(value);
    input_.reset();
}

DanfeInput& TvlxNFeDanfeDados::Input() {
    if (!input_) {
        // The delimiter is matched in the text as written, before the parser decodes its
        // character references, so it is turned into line breaks before parsing; only the texts
        // that break (description, product information, additional information) are touched.
        static constexpr std::string_view kBreakingElements[] = {"xProd", "infAdProd", "infAdic"};
        input_ = lineDelimiter_.empty() ? std::make_unique<DanfeInput>(xml_)
                                        : std::make_unique<DanfeInput>(MarkLineBreaks(
                                              xml_, lineDelimiter_, kBreakingElements));
    }
    return *input_;
}

int TvlxNFeDanfeDados::QtdeNotas() { return Input().NoteCount(); }

const TaggedText& TvlxNFeDanfeDados::NoteTags(NoteKind kind, int index) {
    return Input().NoteTags(kind, index);
}

const std::string& TvlxNFeDanfeDados::ContentText() { return Input().ContentText(); }

std::string_view TvlxNFeDanfeDados::GetXmlNF() const {
    return noteTags_ != nullptr ? noteTags_->Text() : std::string_view();
}

std::string TvlxNFeDanfeDados::BuscaCodigoUF(std::string_view uf) {
    for (const auto& [sigla, codigo] : kCodigosUF) {
        if (SameText(sigla, uf)) return std::string(codigo);
    }
    return "";
}

const std::string& TvlxNFeDanfeDados::ReadDados(std::string_view field) {
    return fields_->dados.Get(field);
}

void TvlxNFeDanfeDados::WriteDados(std::string_view field, std::string_view value) {
    fields_->dados.Set(field, value);
}

void TvlxNFeDanfeDados::WriteItem(std::string_view field, std::string_view value) {
    fields_->itens.Set(field, value);
}

std::string TvlxNFeDanfeDados::ExtraiSecao(std::string_view tag, std::string_view text,
                                           LineBreaks lineBreaks) const {
    return SectionText(tag, ExtraiValorTag(tag, text),
                       lineBreaks == LineBreaks::Replace ? lineDelimiter_ : std::string_view());
}

std::string TvlxNFeDanfeDados::Section(const TaggedText& text, std::string_view tag) const {
    return SectionText(tag, text.Value(tag), "");
}

void TvlxNFeDanfeDados::PopulaDataSet() {
    datasets_.LimpaDataSets();
    // Several NFe or nfeProc elements, each perhaps with its own declaration, become one
    // well-formed document.
    const std::string start = "<" + std::string(kInputWrapper) + ">";
    const std::string end = "</" + std::string(kInputWrapper) + ">";
    xml_ = start + RemoveXmlDeclarations(xml_) + end;
    input_.reset();
    const InputRelease release(input_, note_, noteTags_);
    givenProtocoloDPEC_ = protocoloDPEC_;
    givenDataHoraDPEC_ = dataHoraDPEC_;

    // A file that is not well-formed is reported as such before any value is looked up in it.
    Input();
    if (validarRegrasNegocio_) ValidaNotas();
    const int count = QtdeNotas();
    possuiMed_ = ContentText().find("<med>") != std::string::npos;

    Dataset& dados = GetDataSource();
    for (int index = 0; index < count; ++index) {
        noteIndex_ = index;
        ObtemNota(index);
        noteKey_ = IntToStr(index + 1);
        dados.Append();
        dados.SetFieldValue(kChaveNotaField, noteKey_);
        PopulaEmitente();
        PopulaDestinatario();
        PopulaEntrega();
        PopulaIdentificacao();
        PopulaTotais();
        PopulaTransporte();
        PopulaVeiculoTransporte();
        PopulaVolumes();
        ResumeVolumes();
        PopulaCodBarra();
        PopulaInfAdic();
        PopulaISSQN();
        if (!validarRegrasNegocio_) WriteDados("FraseHomologacao", kFrasePrevisao);
        dados.Post();
        PopulaItens(index);
        PopulaCobranca();
    }
}

void TvlxNFeDanfeDados::ObtemNota(int index) {
    NoteKind kind = NoteKind::InfNFe;
    bool dpecProtocol = false;
    if (validarRegrasNegocio_) {
        const int tipo = TipoEmissao(index);
        if (tipo == 1 || tipo == 3) {
            kind = NoteKind::NfeProc;
        } else if (tipo == 4) {
            // A DPEC note prints its own authorisation when it has one, else the registration
            // the parameters gave; never that of another note of the file.
            protocoloDPEC_ = givenProtocoloDPEC_;
            dataHoraDPEC_ = givenDataHoraDPEC_;
            if (Input().NoteTags(NoteKind::NfeProc, index).Text().find("nProt") !=
                std::string_view::npos) {
                kind = NoteKind::NfeProc;
                dpecProtocol = true;
            }
        }
    }
    note_ = Input().Note(kind, index);
    noteTags_ = &Input().NoteTags(kind, index);
    if (dpecProtocol) {
        protocoloDPEC_ = noteTags_->Decoded("nProt");
        dataHoraDPEC_ = noteTags_->Decoded("dhRecbto");
    }
}

}  // namespace trevolan
