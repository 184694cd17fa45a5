#include "FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <thread>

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

constexpr const char* ACCESS_ACL = "system.posix_acl_access";

// The file system keeps no ACLs, or the file has none.
bool noAcl(int error) { return error == ENODATA || error == ENOTSUP || error == EOPNOTSUPP; }

}  // namespace

int describe(int fd, Predecessor& out) {
    out = Predecessor{};
    if (fstat(fd, &out.st) != 0) return errno;
    // Asked for its size first; an ACL changed between the two calls is asked for again.
    for (;;) {
        const ssize_t size = fgetxattr(fd, ACCESS_ACL, nullptr, 0);
        if (size < 0) return noAcl(errno) ? 0 : errno;
        out.accessAcl.resize(static_cast<std::size_t>(size));
        const ssize_t n = fgetxattr(fd, ACCESS_ACL, out.accessAcl.data(), out.accessAcl.size());
        if (n >= 0) {
            out.accessAcl.resize(static_cast<std::size_t>(n));
            return 0;
        }
        if (errno != ERANGE) {
            out.accessAcl.clear();
            return noAcl(errno) ? 0 : errno;
        }
    }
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

// Gives the new file exactly the predecessor's access ACL: none where it had none, even when the
// folder's default ACL gave the new file one. 0, or the errno of the refusal.
int keepAcl(int fd, const std::string& acl) {
    if (!acl.empty()) return fsetxattr(fd, ACCESS_ACL, acl.data(), acl.size(), 0) == 0 ? 0 : errno;
    return fremovexattr(fd, ACCESS_ACL) == 0 || noAcl(errno) ? 0 : errno;
}

}  // namespace

int replace(const std::string& path, const std::function<bool(int fd)>& fill, const Predecessor* like) {
    std::string fresh;
    const int fd = createBeside(path, fresh);
    if (fd < 0) return errno;
    int error = 0;
    if (like != nullptr) keepOwner(fd, like->st);
    // mkostemp makes the file 0600. A new file that cannot get the old one's permission bits or
    // ACL would widen or narrow who may read or write it: that save is abandoned like a failed
    // write. The ACL comes after the bits, which would otherwise rewrite its mask.
    const mode_t bits = like != nullptr ? (like->st.st_mode & 0777) : bitsFromUmask();
    if (fchmod(fd, bits) != 0) error = errno;
    if (error == 0 && like != nullptr) error = keepAcl(fd, like->accessAcl);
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

FolderLock::FolderLock(const std::string& folder, std::chrono::milliseconds patience) {
    fd_ = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd_ < 0) {
        error_ = errno;
        return;
    }
    // Polled rather than blocking, so that the wait is bounded without a signal to interrupt it.
    const auto giveUp = std::chrono::steady_clock::now() + patience;
    for (;;) {
        if (flock(fd_, LOCK_EX | LOCK_NB) == 0) {
            state_ = State::Held;
            return;
        }
        if (errno != EWOULDBLOCK && errno != EINTR) {
            error_ = errno;
            return;
        }
        if (std::chrono::steady_clock::now() >= giveUp) {
            state_ = State::Busy;
            return;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

FolderLock::~FolderLock() {
    // Closing the only descriptor of the open folder releases the lock with it.
    if (fd_ >= 0) close(fd_);
}

}  // namespace filereplace
