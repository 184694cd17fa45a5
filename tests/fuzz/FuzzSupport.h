#pragma once
// Pieces shared by the fuzz targets: reading an input as a stream of small fields, the
// executable's folder, a private working folder, and a check that stops the run with a
// message (libFuzzer then keeps the input that failed).
#include <fcntl.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace fuzz {

// Reads fields from the front of the input; past its end every field reads as 0.
class Reader {
public:
    Reader(const uint8_t* data, std::size_t size) : data_(data), size_(size) {}
    bool empty() const { return pos_ >= size_; }
    std::size_t remaining() const { return empty() ? 0 : size_ - pos_; }
    uint8_t byte() { return empty() ? 0 : data_[pos_++]; }
    // Big-endian, so that a seed written by hand reads as it looks.
    uint32_t bytes(int n) {
        uint32_t v = 0;
        for (int i = 0; i < n; ++i) v = (v << 8) | byte();
        return v;
    }
    // Up to n raw bytes (fewer at the end of the input).
    std::string take(std::size_t n) {
        const std::size_t k = n < remaining() ? n : remaining();
        std::string s(reinterpret_cast<const char*>(data_ + pos_), k);
        pos_ += k;
        return s;
    }

private:
    const uint8_t* data_;
    std::size_t size_;
    std::size_t pos_ = 0;
};

[[noreturn]] inline void Fail(const char* what, const char* file, int line) {
    std::fprintf(stderr, "\n*** fuzz check failed at %s:%d: %s\n", file, line, what);
    std::abort();
}

}  // namespace fuzz

#define FUZZ_CHECK(cond)                                        \
    do {                                                        \
        if (!(cond)) ::fuzz::Fail(#cond, __FILE__, __LINE__);   \
    } while (0)

namespace fuzz {

inline std::filesystem::path ExeDir() { return std::filesystem::read_symlink("/proc/self/exe").parent_path(); }

// Runs its scope in a temporary folder of the process's own, so that files the code writes
// there ("score.dat", "layer.log") touch nothing else, and returns to the folder it came from
// at the end (libFuzzer writes corpus units and findings relative to that one). The folder is
// made once and removed once the process is gone, however it ended.
class PrivateWorkDir {
public:
    PrivateWorkDir() : home_(open(".", O_RDONLY | O_DIRECTORY)) {
        if (home_ < 0 || chdir(Path().c_str()) != 0) Stop("cannot enter the private working folder");
    }
    ~PrivateWorkDir() {
        if (fchdir(home_) != 0) Stop("cannot return from the private working folder");
        close(home_);
    }
    PrivateWorkDir(const PrivateWorkDir&) = delete;
    PrivateWorkDir& operator=(const PrivateWorkDir&) = delete;

    static const std::string& Path() {
        static const std::string dir = [] {
            // In memory when the machine offers it: replacing a file by renaming (as the
            // high-score file is saved) makes a disk file system flush, a hundred times slower.
            const std::filesystem::path shm = "/dev/shm";
            return MakeIn(access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path());
        }();
        return dir;
    }

    // Makes a folder of the process's own in base (TMPDIR may name a relative one) and returns
    // its absolute path, which holds from any working folder: the watchdog's is "/", and the
    // process's own changes with every PrivateWorkDir.
    static std::string MakeIn(const std::filesystem::path& base) {
        std::error_code error;
        std::string pattern = (std::filesystem::absolute(base, error) / "olfuzz.XXXXXX").string();
        if (error || !mkdtemp(pattern.data())) Stop("cannot make the private working folder");
        RemoveWhenGone(pattern);
        return pattern;
    }

private:
    // A finding ends the process by abort(), _Exit or a signal (a time-out, an out-of-memory),
    // none of which runs exit handlers: the folder is left to a watchdog process instead. It
    // blocks reading a pipe whose write end only this process holds (close-on-exec, so programs
    // it starts hold none), and that read returns once the process is gone, however it ended.
    // The write end is never closed: the kernel closes it with the process.
    static void RemoveWhenGone(const std::string& dir) {
        // Everything the child needs is made before the fork: the process may have threads, so
        // the child makes only async-signal-safe calls until its exec.
        const char* const argv[] = {"rm", "-rf", "--", dir.c_str(), nullptr};
        const char* const envp[] = {nullptr};
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return RemoveAtExit(dir);
        const pid_t pid = fork();
        if (pid == 0) {
            // Out of the process's group and session, so that a Ctrl-C or a TERM meant for
            // the group cannot end the watchdog before the process it watches.
            setsid();
            if (chdir("/") != 0) {}
            // Holding none of the process's files (one waiting to see the end of a pipe, a log
            // read through sed, must not wait for the watchdog too): the read end goes to 3
            // (by way of a number above the standard ones, where a process started without them
            // could have got it), the standard ones to /dev/null, and the rest is closed.
            const int watched = fcntl(fds[0], F_DUPFD, 3);
            const int null = open("/dev/null", O_RDWR);
            dup2(null, 0);
            dup2(null, 1);
            dup2(null, 2);
            dup2(watched, 3);
#ifdef SYS_close_range
            if (syscall(SYS_close_range, 4u, ~0u, 0u) != 0)
#endif
                for (int fd = 4; fd < 1024; ++fd) close(fd);
            char byte;
            while (read(3, &byte, 1) < 0 && errno == EINTR) {}
            execve("/bin/rm", const_cast<char* const*>(argv), const_cast<char* const*>(envp));
            _exit(127);
        }
        close(fds[0]);
        if (pid < 0) {
            close(fds[1]);
            RemoveAtExit(dir);
        }
    }

    // Without a watchdog, at least a clean exit removes the folder.
    static void RemoveAtExit(const std::string& dir) {
        static std::string removed;
        removed = dir;
        std::atexit([] {
            std::error_code ignored;
            std::filesystem::remove_all(removed, ignored);
        });
    }

    [[noreturn]] static void Stop(const char* what) {
        std::perror(what);
        std::exit(1);
    }
    int home_;
};

}  // namespace fuzz
