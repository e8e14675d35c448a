// One whole process of the DANFE road, as a console export runs it: the program starts, reads
// one invoice, writes its PDF and ends. The process benchmark starts it again and again.
//
//   export_once NOTA.xml SAIDA.pdf
#include <cstdio>
#include <exception>
#include <fstream>
#include <sstream>
#include <string>

#include "danfe/nfe_danfe.h"

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: export_once NOTA.xml SAIDA.pdf\n");
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    std::ostringstream xml;
    xml << in.rdbuf();
    try {
        trevolan::TvlxNFeDanfe danfe;
        danfe.SetXML(xml.str());
        danfe.SetParams(std::string("VersaoManual=4.0\r\nImprimirVolume=1\r\n") +
                        "ModeloRetrato=" TREVOLAN_DATA_DIR "/Templates/vm40/Danfe/Retrato.rtm\r\n" +
                        "ModeloPaisagem=" TREVOLAN_DATA_DIR "/Templates/vm40/Danfe/Paisagem.rtm\r\n" +
                        "SalvarComo=" + argv[2] + "\r\n");
        danfe.Exportar();
    } catch (const std::exception& failure) {
        std::fprintf(stderr, "%s\n", failure.what());
        return 1;
    }
    return 0;
}
