#include "danfe/nfe_danfe.h"

#include <algorithm>
#include <string_view>

#include "danfe/danfe_dados_202.h"
#include "danfe/danfe_dados_30.h"
#include "danfe/danfe_dados_40.h"
#include "foundation/exceptions/exceptions.h"
#include "foundation/images/image_buffer.h"
#include "foundation/images/jpeg_loader.h"
#include "foundation/images/picture_file.h"
#include "foundation/xml/tag_value.h"
#include "foundation/text/text_helpers.h"
#include "platform/convert.h"
#include "platform/file_io.h"
#include "platform/paths.h"
#include "report/document/bitmap_surface.h"
#include "report/text/cairo_handles.h"
#include "report/document/image_loader.h"

namespace trevolan {

namespace {

// The DANFE templates name their logo image ppImage1.
constexpr std::string_view kLogoElement = "ppimage1";

std::shared_ptr<TvlxNFeDanfeDados> MakeReader(TVersaoManual versao) {
    switch (versao) {
        case TVersaoManual::vm30:
            return std::make_shared<TvlxNFeDanfeDados30>();
        case TVersaoManual::vm40:
            return std::make_shared<TvlxNFeDanfeDados40>();
        case TVersaoManual::vm202a:
            break;
    }
    return std::make_shared<TvlxNFeDanfeDados202>();
}

// The extension runs from the last "." of the whole path and is compared exactly.
bool HasJpgExtension(std::string_view path) {
    const std::size_t dot = path.rfind('.');
    return dot != std::string_view::npos && path.substr(dot) == ".jpg";
}

// A picture of the decoded bitmap that embeds the file's own JPEG bytes in PDF output.
std::shared_ptr<const report::DecodedImage> PictureFromBitmap(const ImageBuffer& bitmap,
                                                              const std::string& jpegBytes) {
    report::CairoSurfacePtr surface = report::SurfaceFromBitmap(bitmap);
    report::CheckCairoStatus(cairo_surface_status(surface.get()), "The logo cannot be drawn");
    return std::make_shared<const report::DecodedImage>(
        surface.release(), 96.0, std::vector<std::uint8_t>(jpegBytes.begin(), jpegBytes.end()));
}

// False when the template has no logo image. A ".jpg" file goes through the JPEG routine, whose
// refusal is told only by its result and leaves the template's picture without a word; any
// other file goes through the picture loader, which raises when it cannot read it. Both refuse
// what is no regular file or too large for a logo before decoding it (picture_file.h).
bool PlaceLogo(report::Report& report, const std::string& logoFile) {
    const report::Element* image = report.FindElement(kLogoElement);
    if (image == nullptr) {
        return false;
    }
    const std::string path = ResolvePath(logoFile);
    if (HasJpgExtension(logoFile)) {
        ImageBuffer bitmap;
        if (LoadJpegToBitmap(path, bitmap)) {
            report.SetPicture(*image, PictureFromBitmap(bitmap, ReadPictureFile(path)));
        }
        return true;
    }
    report.SetPictureFromFile(*image, path);
    return true;
}

// "NF-e 1234 série 1" for the first note printed, so that the preview window and the print job
// carry it; empty (the template's name) when the datasets hold no note number.
std::string DocumentTitle(Dataset& dados) {
    dados.First();
    std::string numero = dados.FieldValue("nNF");
    if (numero.empty()) {
        return "";
    }
    // The dataset pads the number to nine digits; a person reads it without the zeros.
    numero.erase(0, std::min(numero.find_first_not_of('0'), numero.size() - 1));
    return "NF-e " + numero + " série " + dados.FieldValue("Serie");
}

bool IsAccessKey(std::string_view text) {
    return text.size() == 44 &&
           std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

}  // namespace

TvlxNFeDanfe::TvlxNFeDanfe() {
    SetQtdeCopias(1);
    SetVersao(fVersaoManual);
}

TvlxNFeDanfe::~TvlxNFeDanfe() = default;

void TvlxNFeDanfe::SetVersao(TVersaoManual value) {
    fVersaoManual = value;
    fDados = MakeReader(value);
    fDados->SetFraseContingencia(
        "DANFE em Contingência - impresso em decorrência de problemas técnicos");
    fDados->SetFraseHomologacao("SEM VALOR FISCAL");
}

std::string TvlxNFeDanfe::SelecionarModelo() const {
    return ExtraiValorTag("tpImp", GetXML()) == "2" ? fModeloPaisagem : fModeloRetrato;
}

void TvlxNFeDanfe::CarregarParametros() {
    TvlxCustomGovPrint::CarregarParametros();
    const std::string& params = GetParams();
    const auto value = [&params](std::string_view key) { return GetValueFromText(params, key); };

    // Read before the reader's settings, so that a new reader receives them.
    const std::string versaoManual = value("VersaoManual");
    if (!versaoManual.empty()) {
        SetVersao(StrToVersaoManual(versaoManual));
    }
    fModeloRetrato = value("ModeloRetrato");
    fModeloPaisagem = value("ModeloPaisagem");
    fLogoTipoEmitente = value("LogotipoEmitente");
    fDados->SetFraseContingencia(value("FraseContingencia"));
    fDados->SetFraseHomologacao(value("FraseHomologacao"));
    fDados->SetProtocoloDPEC(value("ProtocoloDPEC"));
    fDados->SetDataHoraDPEC(value("DataHoraDPEC"));
    fDados->SetLineDelimiter(value("LineDelimiter"));
    fDados->SetImprimirVolume(StrToBool(value("ImprimirVolume")));
    const std::string infCplMaxCol = value("InfCplMaxCol");
    if (!infCplMaxCol.empty()) {
        fDados->SetInfCplMaxCol(StrToInt(infCplMaxCol));
    }
    const std::string infCplMaxRow = value("InfCplMaxRow");
    if (!infCplMaxRow.empty()) {
        fDados->SetInfCplMaxRow(StrToInt(infCplMaxRow));
    }
    const std::string validarRegrasNegocio = value("ValidarRegrasNegocio");
    if (!validarRegrasNegocio.empty()) {
        fDados->SetValidarRegrasNegocio(StrToBool(validarRegrasNegocio));
    }

    const std::string modelo = SelecionarModelo();
    if (!modelo.empty()) {
        SetArquivoRtm(modelo);
    }
    if (!FileExists(ResolvePath(GetArquivoRtm()))) {
        throw EvlxNFeReportException::CreateFmt("Arquivo %s não encontrado.", {GetArquivoRtm()});
    }
}

void TvlxNFeDanfe::CarregarDados() {
    if (GetXML().empty()) {
        throw EvlxNFeReportException("XML para impressão da Danfe está vazio.");
    }
    fDados->SetXml(GetXML());
    fDados->PopulaDataSet();
    // Each data source shares the reader's ownership, so a later reader never frees data that a
    // report built now still reads.
    DataSourceList dataSources;
    for (Dataset* dataset :
         {&fDados->GetDataSource(), &fDados->GetDataSourceItens(), &fDados->GetDataSourceCobranca(),
          &fDados->GetDataSourceMed(), &fDados->GetDataSourceVeic()}) {
        dataSources.emplace_back(fDados, dataset);
    }
    SetDataSources(std::move(dataSources));
}

void TvlxNFeDanfe::LimparDados() {
    for (Dataset* dataset : {&fDados->GetDataSource(), &fDados->GetDataSourceItens(),
                             &fDados->GetDataSourceCobranca(), &fDados->GetDataSourceMed(),
                             &fDados->GetDataSourceVeic(), &fDados->GetDataSourceVolume()}) {
        dataset->Empty();
        dataset->Close();
        dataset->Open();
    }
}

void TvlxNFeDanfe::CarregarTemplate() {
    TvlxCustomGovPrint::CarregarTemplate();
    GetReport()->SetTitle(DocumentTitle(fDados->GetDataSource()));
    if (fLogoTipoEmitente.empty()) {
        return;
    }
    bool placed = false;
    try {
        placed = PlaceLogo(*GetReport(), fLogoTipoEmitente);
    } catch (const std::exception&) {
        placed = false;
    }
    if (!placed) {
        // Made only for its line in the exception log: the DANFE goes out with the template's
        // own picture.
        EvlxNFeReportException::CreateFmt("Não foi possível encontrar o logtipo da empresa %s .",
                                          {std::string(kLogoElement)});
    }
}

std::string TvlxNFeDanfe::DefaultExportFileName() {
    Dataset& dados = fDados->GetDataSource();
    dados.First();
    const std::string& chave = dados.FieldValue("CodBarra");
    return IsAccessKey(chave) ? chave + ".pdf" : TvlxCustomGovPrint::DefaultExportFileName();
}

}  // namespace trevolan
