#pragma once

#include <string>

namespace trevolan {

class StringList;
class TvlxStringStream;

// Reads the XML logs the NF-e component writes for every exchange with the tax authority: the
// sent batch, the answer of a receipt query and the answer of a note query. Every operation takes
// a log as a file or as the log's XML text itself (see LoadLog); aLogDir is the log folder.
//
// The three searches refuse a key that is empty or starts with "N" (an Id such as "NFe..." in
// place of the bare digits) with "A Chave deve ser composta apenas por Números". A search that
// finds nothing returns "" and a list that finds nothing stays as it was.
class TvlxNFeXMLLogs {
public:
    // The text of a log:
    //   - text whose first non-blank character is "<" is the log's XML itself;
    //   - an absolute name (also a Windows drive or network path) must name an existing file, else
    //     EvlxNFeLogNotFoundException "Arquivo de Log %s não existe.";
    //   - otherwise the file-name part of aLog is looked up in aLogDir (relative folders are taken
    //     from the program folder) and, when it exists, its text is the result;
    //   - otherwise aLog itself is returned, for the caller to read as XML.
    static std::string LoadLog(const std::string& aLog, const std::string& aLogDir);

    // The signed NFe of the key in a sent-batch log, exactly as it was sent (whitespace and
    // letters untouched, so its signature still verifies) and with the namespace declarations
    // it inherits, so it parses on its own; "" when no child of the root holds the key.
    // Raises EvlxNFeCheckParams "Arquivo de Log Vazio" when the log is not XML, and the plain
    // Exception of the key check.
    static std::string AchaNFeAssinadaLogEnvio(const std::string& aIdNFe,
                                               const std::string& aLogEnvLote,
                                               const std::string& aLogDir);

    // The first infProt of a receipt-query log whose text holds the key; "". The key check
    // raises EvlxChaveNFeException here.
    static std::string AchaInfProtLogConsRec(const std::string& aIdNFe,
                                             const std::string& aLogConsRecibo,
                                             const std::string& aLogDir);

    // The first infProt of a note-query log, whatever key it carries; "". The key is checked
    // (plain Exception) but not compared.
    static std::string AchaInfProtLogConsNF(const std::string& aIdNFe,
                                            const std::string& aLogConsNF,
                                            const std::string& aLogDir);

    // Appends the chNFe of every protNFe of a receipt-query log whose cStat is cStat, in document
    // order. A cStat that is not a number raises EConvertError.
    static void ListaChavesLogRecibo(const std::string& aLogConsRecibo, int cStat,
                                     StringList& aListOut, const std::string& aLogDir);

    // Appends the Id of every infNFe of a sent-batch log ("NFe" and the 44 digits of the key).
    static void ListaChavesLogEnv(const std::string& aLogEnv, TvlxStringStream& aListOut,
                                  const std::string& aLogDir);
};

}  // namespace trevolan
