#pragma once
// The layer's log "layer.log" and the value-to-text helper used for log and screen texts.
#include <sstream>
#include <string>

namespace ol {

// Appends (or, with append false, starts afresh) one line of "layer.log" in the working
// directory. The file is opened and closed per message so nothing is lost if the process dies.
void OlLog(std::string text, bool append);

// Appends "ERROR: " followed by text.
void OlError(std::string text);

// What operator<< of a default stream writes for value.
template <typename T>
std::string ToString(const T& value) {
    std::stringstream ss;
    ss << value;
    return ss.str();
}

}  // namespace ol

using ol::OlError;
using ol::OlLog;
