// Reading the system's own descriptions for the log's system line.
#pragma once

#include <string>
#include <string_view>

// The PRETTY_NAME value of an os-release text (its last such line, without
// enclosing double quotes); "Linux" when there is none.
std::string Zp2OsName(std::string_view osRelease);
// The model name of the first processor in a cpuinfo text; "?" when there is none.
std::string Zp2CpuModel(std::string_view cpuinfo);
