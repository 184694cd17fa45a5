#include "Log.h"

#include <fstream>

namespace ol {

void OlLog(std::string text, bool append) {
    std::ofstream out("layer.log", append ? std::ios::out | std::ios::app : std::ios::out | std::ios::trunc);
    if (!out) return;
    out << text << '\n';
}

void OlError(std::string text) { OlLog("ERROR: " + text, true); }

}  // namespace ol
