// pelvorant: writes the DANFE of one NF-e XML file as a PDF file, from the command line.
#include <iostream>
#include <string>
#include <vector>

#include "exporter/pelvorant.h"

int main(int argc, char** argv) {
    return trevolan::RunPelvorant(std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc),
                                  std::cout);
}
