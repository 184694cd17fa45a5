#include "Log.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "Links.h"

namespace ol {

int OpenLogFile(const std::string& name, bool append, std::string& why) {
    const ResolvedPath resolved = ResolveLinks(name);
    if (!resolved.refusedLink.empty()) {
        why = RefusedLinkReason(resolved.refusedLink);
        return -1;
    }
    if (resolved.error != 0) {
        why = std::strerror(resolved.error);
        return -1;
    }
    // Not cut on opening: what the name holds is known only once it is open. No link swapped in
    // after the check is followed, and a pipe with no reader fails at once instead of blocking.
    const int fd = open(resolved.path.c_str(),
                        O_WRONLY | O_CREAT | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC | (append ? O_APPEND : 0),
                        0666);
    if (fd < 0) {
        why = std::strerror(errno);
        return -1;
    }
    struct stat st {};
    if (fstat(fd, &st) != 0) {
        why = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        why = "Not a regular file";
    } else if (st.st_nlink > 1) {
        // Another name of it may be anyone's file of this player's, given a second name in a
        // folder without protected hard links.
        why = "it has more than one name";
    } else if (!append && ftruncate(fd, 0) != 0) {
        why = std::strerror(errno);
    } else {
        return fd;
    }
    close(fd);
    return -1;
}

int WriteAll(int fd, std::string_view text) {
    while (!text.empty()) {
        const ssize_t n = write(fd, text.data(), text.size());
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? EIO : errno;
        text.remove_prefix(static_cast<std::size_t>(n));
    }
    return 0;
}

void OlLog(std::string text, bool append) {
    std::string why;
    const int fd = OpenLogFile("layer.log", append, why);
    if (fd < 0) return;
    text.push_back('\n');
    WriteAll(fd, text);
    close(fd);
}

void OlError(std::string text) { OlLog("ERROR: " + text, true); }

}  // namespace ol
