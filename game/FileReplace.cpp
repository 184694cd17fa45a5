#include "FileReplace.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <thread>

#include "Links.h"
#include "Log.h"

namespace filereplace {

namespace {

// Writes all of text at offset at; written counts the bytes that went in. 0, or the errno of the
// write that failed.
int writeAt(int fd, std::string_view text, off_t at, std::size_t& written) {
    written = 0;
    while (written < text.size()) {
        const ssize_t n = pwrite(fd, text.data() + written, text.size() - written, at + static_cast<off_t>(written));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return n == 0 ? EIO : errno;
        written += static_cast<std::size_t>(n);
    }
    return 0;
}

// Reads from offset at until size bytes are in, or the file ends; the count read, or -1 with
// errno set.
ssize_t readAt(int fd, char* into, std::size_t size, off_t at) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t n = pread(fd, into + done, size - done, at + static_cast<off_t>(done));
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) return -1;
        if (n == 0) break;
        done += static_cast<std::size_t>(n);
    }
    return static_cast<ssize_t>(done);
}

}  // namespace

int copyAll(int from, int to) {
    char buffer[65536];
    for (off_t at = 0;;) {
        const ssize_t n = readAt(from, buffer, sizeof buffer, at);
        if (n < 0) return errno;
        if (const int error = ol::WriteAll(to, std::string_view(buffer, static_cast<std::size_t>(n)))) return error;
        if (static_cast<std::size_t>(n) < sizeof buffer) return 0;
        at += n;
    }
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

// A name beside path that no other save is likely to pick: the suffix mixes the process, the
// clock and a count, so that two games, or two saves of one game, try different names first.
std::string candidateBeside(const std::string& path) {
    static std::atomic<std::uint64_t> serial{0};
    std::uint64_t x = static_cast<std::uint64_t>(getpid()) * 0x9E3779B97F4A7C15ULL ^
                      static_cast<std::uint64_t>(std::chrono::steady_clock::now().time_since_epoch().count()) ^
                      (serial.fetch_add(1) << 48);
    // splitmix64's finaliser spreads every input bit over the suffix.
    x = (x ^ (x >> 30)) * 0xBF58476D1CE4E5B9ULL;
    x = (x ^ (x >> 27)) * 0x94D049BB133111EBULL;
    x ^= x >> 31;
    static constexpr char letters[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    std::string name = path + ".new.";
    for (int i = 0; i < 6; ++i, x /= 62) name.push_back(letters[x % 62]);
    return name;
}

// A new, empty file of its own beside path, made with mode (which the umask and the folder's
// default ACL then narrow). O_EXCL never opens anything already there (another saver's file, a
// link, a folder). fd < 0 and errno set on failure.
int createBeside(const std::string& path, mode_t mode, std::string& made) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        made = candidateBeside(path);
        const int fd = open(made.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Makes the rename itself durable; a folder that cannot be opened is left to the system.
void syncFolder(const std::string& folder) {
    const int fd = open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// Gives the new file exactly the predecessor's access ACL: none where it had none, even when the
// folder's default ACL gave the new file one. 0, or the errno of the refusal.
int keepAcl(int fd, const std::string& acl) {
    if (!acl.empty()) return fsetxattr(fd, ACCESS_ACL, acl.data(), acl.size(), 0) == 0 ? 0 : errno;
    return fremovexattr(fd, ACCESS_ACL) == 0 || noAcl(errno) ? 0 : errno;
}

// Hands the new file the predecessor's owner, group, permission bits and ACL. 0, or the errno
// of what the process may not give. With AsFarAsAllowed an owner or group it may not give is
// given up quietly: root keeps both, and a player keeps the group of a table shared through its
// group bits.
int makeLike(int fd, const Predecessor& like, Likeness likeness) {
    if (fchown(fd, like.st.st_uid, like.st.st_gid) != 0) {
        if (likeness == Likeness::Exactly) return errno;
        (void)fchown(fd, static_cast<uid_t>(-1), like.st.st_gid);
    }
    // The ACL comes after the bits, which would otherwise rewrite its mask.
    if (fchmod(fd, like.st.st_mode & 0777) != 0) return errno;
    return keepAcl(fd, like.accessAcl);
}

}  // namespace

Outcome replace(const std::string& path, const std::function<bool(int fd)>& fill, const Predecessor* like,
                Likeness likeness) {
    Outcome out;
    // A rename would leave the old content under every other name of the file.
    if (like != nullptr && likeness == Likeness::Exactly && like->st.st_nlink > 1) {
        return Outcome{EMLINK, true};
    }
    std::string fresh;
    // A successor starts private and gets its predecessor's rights before it holds anything.
    const int fd = createBeside(path, like != nullptr ? 0600 : 0666, fresh);
    if (fd < 0) return Outcome{errno, true};
    if (like != nullptr) {
        out.error = makeLike(fd, *like, likeness);
        out.inPlaceInstead = out.error != 0;
    }
    if (out.error == 0) {
        errno = 0;
        if (!fill(fd)) out.error = errno != 0 ? errno : EIO;
    }
    if (out.error == 0 && fsync(fd) != 0) out.error = errno;
    if (close(fd) != 0 && out.error == 0) out.error = errno;
    if (out.error == 0 && std::rename(fresh.c_str(), path.c_str()) != 0) out = Outcome{errno, true};
    if (out.error != 0) {
        unlink(fresh.c_str());
        return out;
    }
    syncFolder(ol::FolderOf(path));
    return out;
}

int rewrite(int fd, std::string_view text) {
    struct stat st {};
    if (fstat(fd, &st) != 0) return errno;
    // What the write may cover, to be put back should it fail.
    std::string old(text.size(), '\0');
    const ssize_t have = readAt(fd, old.data(), old.size(), 0);
    if (have < 0) return errno;
    old.resize(static_cast<std::size_t>(have));
    std::size_t written = 0;
    if (const int error = writeAt(fd, text, 0, written)) {
        std::size_t restored = 0;
        (void)writeAt(fd, std::string_view(old).substr(0, std::min(written, old.size())), 0, restored);
        if (static_cast<off_t>(written) > st.st_size) (void)ftruncate(fd, st.st_size);
        fsync(fd);
        return error;
    }
    // Cut only now: from the write's return the new content stands whole before the old tail,
    // and a reader that stops where the new content ends (the table's fifth line end) reads it
    // whole. A cut that fails leaves just that, which reads the same.
    if (static_cast<off_t>(text.size()) < st.st_size) (void)ftruncate(fd, static_cast<off_t>(text.size()));
    return fsync(fd) == 0 ? 0 : errno;
}

namespace {

// A descriptor closed when it goes.
class OpenFile {
public:
    explicit OpenFile(int fd) : fd_(fd) {}
    ~OpenFile() {
        if (fd_ >= 0) close(fd_);
    }
    OpenFile(const OpenFile&) = delete;
    OpenFile& operator=(const OpenFile&) = delete;
    int fd() const { return fd_; }

private:
    int fd_;
};

}  // namespace

Stored store(const std::string& path, std::string_view text, InPlace inPlace) {
    // Missing is fine: a first file.
    const OpenFile file(open(path.c_str(), O_RDWR | O_NONBLOCK | O_NOCTTY | O_NOFOLLOW | O_CLOEXEC));
    if (file.fd() < 0 && errno != ENOENT) return Stored{errno, false, false};
    std::optional<Predecessor> old;
    if (file.fd() >= 0) {
        if (const int error = describe(file.fd(), old.emplace())) return Stored{error, false, false};
        if (!S_ISREG(old->st.st_mode)) return Stored{0, true, false};
    }
    const Outcome replaced = replace(
        path,
        [text](int fd) {
            errno = ol::WriteAll(fd, text);
            return errno == 0;
        },
        old ? &*old : nullptr, Likeness::Exactly);
    if (!replaced.inPlaceInstead || !old) return Stored{replaced.error, false, false};
    // Where no new file can stand in for it exactly, the file itself takes the new bytes:
    // whoever shares it keeps it, and a small file is written in one go.
    if (inPlace == InPlace::Refused) return Stored{replaced.error, false, true};
    return Stored{rewrite(file.fd(), text), false, false};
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
