#include "FileReplace.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstdio>

namespace filereplace {

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

std::string followLinks(const std::string& path) {
    std::string at = path;
    // As many hops as the kernel itself follows; a longer chain is left to fail with ELOOP when
    // it is opened.
    for (int hop = 0; hop < 40; ++hop) {
        char target[PATH_MAX];
        const ssize_t n = readlink(at.c_str(), target, sizeof target);
        if (n <= 0 || static_cast<std::size_t>(n) >= sizeof target) break;
        const std::string next(target, static_cast<std::size_t>(n));
        at = next[0] == '/' ? next : folderOf(at) + "/" + next;
    }
    return at;
}

bool writeAll(int fd, std::string_view text) {
    std::size_t done = 0;
    while (done < text.size()) {
        const ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            if (n == 0) errno = EIO;
            return false;
        }
        done += static_cast<std::size_t>(n);
    }
    return true;
}

namespace {

// A new, empty file of its own beside path. mkostemp creates it with O_EXCL, so nothing already
// there (another saver's file, a link, a folder) is ever opened. fd < 0 and errno set on failure.
int createBeside(const std::string& path, std::string& made) {
    made = path + ".new.XXXXXX";
    return mkostemp(made.data(), O_CLOEXEC);
}

// The permission bits a file created with mode 0666 would get from the process's umask. There
// is no call that only reads the umask, so it is set and put back at once.
mode_t bitsFromUmask() {
    const mode_t mask = umask(0);
    umask(mask);
    return 0666 & ~mask;
}

// Makes the rename itself durable; a folder that cannot be opened is left to the system.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Hands the new file to the old one's owner and group where the process may: root keeps both,
// and a player keeps the group of a table shared through its group bits, so that the group's
// other players may go on saving to it. Where neither is allowed the new file stays the
// player's: the player could write the old one only as its owner or through its bits for all.
void keepOwner(int fd, const struct stat& like) {
    if (fchown(fd, like.st_uid, like.st_gid) != 0) (void)fchown(fd, static_cast<uid_t>(-1), like.st_gid);
}

}  // namespace

int replace(const std::string& path, const std::function<bool(int fd)>& fill, const struct stat* like) {
    std::string fresh;
    const int fd = createBeside(path, fresh);
    if (fd < 0) return errno;
    int error = 0;
    if (like != nullptr) keepOwner(fd, *like);
    // mkostemp makes the file 0600. A new file that cannot get the old one's permission bits
    // would widen or narrow who may read the table: that save is abandoned like a failed write.
    const mode_t bits = like != nullptr ? (like->st_mode & 0777) : bitsFromUmask();
    if (fchmod(fd, bits) != 0) error = errno;
    if (error == 0) {
        errno = 0;
        if (!fill(fd)) error = errno != 0 ? errno : EIO;
    }
    if (error == 0 && fsync(fd) != 0) error = errno;
    if (close(fd) != 0 && error == 0) error = errno;
    if (error == 0 && std::rename(fresh.c_str(), path.c_str()) != 0) error = errno;
    if (error != 0) {
        unlink(fresh.c_str());
        return error;
    }
    syncFolder(folderOf(path));
    return 0;
}

}  // namespace filereplace
