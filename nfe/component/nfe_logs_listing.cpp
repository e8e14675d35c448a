// Listing and reading the exchange logs, and the DANFE of a sent batch from its log.
#include <fnmatch.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "foundation/exceptions/exceptions.h"
#include "foundation/files/app_paths.h"
#include "foundation/xml/xpath.h"
#include "nfe/component/nfe.h"
#include "platform/file_io.h"
#include "platform/text.h"
#include "platform/write_path.h"

namespace trevolan {

namespace {

// Maps each filter to a file-name mask; lfCustom returns the caller's mask as it is, and a value
// outside the listed cases gives an empty mask.
std::string MascaraDoFiltro(TLogFilter aFilter, const std::string& aCustomFilter) {
    switch (aFilter) {
        case lfXml:
            return "*.xml";
        case lfNFe:
            return "*-nfe.xml";
        case lfEnvLot:
            return "*-env-lot.xml";
        case lfRec:
            return "*-rec.xml";
        case lfPedRec:
            return "*-ped-rec.xml";
        case lfProRec:
            return "*-pro-rec.xml";
        case lfDen:
            return "*-den.xml";
        case lfPedCan:
            return "*-ped-can.xml";
        case lfCan:
            return "*-can.xml";
        case lfPedInu:
            return "*-ped-inu.xml";
        case lfInu:
            return "*-inu.xml";
        case lfPedSit:
            return "*-ped-sit.xml";
        case lfSit:
            return "*-sit.xml";
        case lfPedSta:
            return "*-ped-sta.xml";
        case lfSta:
            return "*-sta.xml";
        case lfCustom:
            return aCustomFilter;
    }
    return "";
}

}  // namespace

void TvlxNFe::ListarLogs(StringList* aList, TLogFilter aFilter, const std::string& aCustomFilter) {
    AtualizarNFeData();
    if (aList == nullptr) throw EvlxNFeCheckParams("Parâmetro aList não foi instanciado (nil).");
    const std::string configurada = GetDiretorioLog();
    // A blank configured folder becomes empty and is refused; otherwise the folder is made,
    // together with any missing parents.
    std::string folder = Trim(configurada).empty() ? "" : ExpandAppFileName(configurada);
    if (folder.empty() ||
        !WritePath::TryMakeFolder(folder, kOrdinaryFolderMode, MissingParents::Make))
        throw EvlxNFeLogException::CreateFmt(
            "Diretório de log não pode ser criado ou está vazio: %s", {folder});
    IncludeBackslash(folder);

    std::string mascara = MascaraDoFiltro(aFilter, aCustomFilter);
    // For a listed filter, non-blank custom text narrows the mask: "123" with lfCan gives
    // "*123*-can.xml".
    if (aFilter != lfCustom && !Trim(aCustomFilter).empty())
        mascara = "*" + aCustomFilter + mascara;
    // A mask is a name pattern inside the log folder, never a path out of it.
    if (mascara.find_first_of("/\\") != std::string::npos)
        throw EvlxNFeCheckParams::CreateFmt("O filtro %s não pode conter separadores de pasta.",
                                            {mascara});

    std::vector<std::string> nomes;
    std::error_code error;
    // With the error_code overload, a folder that cannot be opened yields no entries instead of
    // throwing.
    for (const auto& entry : std::filesystem::directory_iterator(folder, error)) {
        const std::string nome = entry.path().filename().string();
        // FNM_CASEFOLD matches names regardless of case, and FNM_NOESCAPE treats a backslash as an
        // ordinary character.
        if (::fnmatch(mascara.c_str(), nome.c_str(), FNM_CASEFOLD | FNM_NOESCAPE) == 0)
            nomes.push_back(nome);
    }
    // The list is cleared only after the scan succeeds, so an exception above leaves its old
    // contents; entries are full paths in name order.
    std::sort(nomes.begin(), nomes.end());
    aList->Clear();
    for (const std::string& nome : nomes) aList->Add(folder + nome);
}

// A relative name is resolved under the program folder before the existence check, and the file is
// then read through StringList.
std::string TvlxNFe::LerLog(const std::string& aPathArquivoLog) {
    AtualizarNFeData();
    const std::string nome = ResolveAppPath(aPathArquivoLog);
    if (!FileExists(nome))
        throw EvlxNFeCheckParams::CreateFmt("Arquivo de log %s não encontrado.", {nome});
    StringList linhas;
    linhas.LoadFromFile(nome);
    return linhas.Text();
}

void TvlxNFe::VisualizarDanfeLog(const std::string& aPathArquivoLog) {
    AtualizarNFeData();
    // Looked up as LerLog reads it: a relative name lies under the program folder.
    if (!FileExists(ResolveAppPath(aPathArquivoLog)))
        throw EvlxNFeCheckParams::CreateFmt("Arquivo de log %s não encontrado.", {aPathArquivoLog});
    TvlxXPath documento;
    documento.SetXml(LerLog(aPathArquivoLog));
    XmlNode idLote;
    XmlNode nfe;
    // Only direct children of the document's last top-level node are searched, and the first
    // idLote and the first NFe found are kept.
    if (const XmlNode raiz = documento.GetLastChild()) {
        for (const XmlNode& filho : raiz.ChildNodes()) {
            if (!idLote && filho.NodeName() == "idLote") idLote = filho;
            if (!nfe && filho.NodeName() == "NFe") nfe = filho;
        }
    }
    if (!idLote || !nfe)
        throw EvlxNFeLogException::CreateFmt("O XML contido em %s é inválido.", {aPathArquivoLog});
    // The note goes on with the namespace it inherits, as the DANFE library reads it alone.
    VisualizarDanfe(idLote.Text(), nfe.Xml(), "");
}

}  // namespace trevolan
