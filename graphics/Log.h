#pragma once
// The layer's log "layer.log" and the value-to-text helper used for log and screen texts.
#include <sstream>
#include <string>
#include <string_view>

namespace ol {

// Appends (or, with append false, starts afresh) one line of "layer.log" in the working
// directory. The file is opened and closed per message so nothing is lost if the process dies.
void OlLog(std::string text, bool append);

// Appends "ERROR: " followed by text.
void OlError(std::string text);

// Opens the log file name for writing, started afresh or, with append, appended to. Logs are
// written in the working directory, which other players may share and write: only a regular file
// with one name is written (a missing one is made, with mode 0666 for the umask or the folder's
// default ACL to narrow), and a link is followed only where ResolveLinks allows it, so that no
// name another player put there makes the program overwrite one of its user's other files. A
// pipe or a device at the name is left alone too, and never holds the open. The open descriptor,
// or -1 with why saying what was refused.
int OpenLogFile(const std::string& name, bool append, std::string& why);

// Writes all of text to fd at its own position. 0, or the errno of the write that failed (EIO
// for one that wrote nothing).
int WriteAll(int fd, std::string_view text);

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
