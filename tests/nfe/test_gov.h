#pragma once

#include <chrono>
#include <ctime>
#include <string>

#include "nfe/component/custom_gov.h"

namespace trevolan::testing {

// A local time point of 2 January 2011, 09:05:03 and the given milliseconds, for log names.
inline std::chrono::system_clock::time_point LocalMoment(int milliseconds) {
    std::tm local{};
    local.tm_year = 111;
    local.tm_mon = 0;
    local.tm_mday = 2;
    local.tm_hour = 9;
    local.tm_min = 5;
    local.tm_sec = 3;
    local.tm_isdst = -1;
    return std::chrono::system_clock::from_time_t(std::mktime(&local)) +
           std::chrono::milliseconds(milliseconds);
}

// The component base with three states and the configuration file "nfeConfig.ini"; the print
// settings made public as a subclass of the component does.
class TestGov : public TvlxCustomGov {
public:
    std::string RetornaNomeArquivoConfig() override { return "nfeConfig.ini"; }
    void CarregarLocais() override { GetLocalList().SetText("MG=31\r\nRJ=33\r\nSP=35\r\n"); }
    using TvlxCustomGov::GetPrintSettings;
    using TvlxCustomGov::SetPrintSettings;
};

}  // namespace trevolan::testing
