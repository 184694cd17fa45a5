#pragma once
// Pieces shared by the fuzz targets: reading an input as a stream of small fields, the
// executable's folder, a private working folder, and a check that stops the run with a
// message (libFuzzer then keeps the input that failed).
#include <fcntl.h>
#include <unistd.h>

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
// made once and removed at exit.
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
            const std::filesystem::path base =
                access(shm.c_str(), W_OK) == 0 ? shm : std::filesystem::temp_directory_path();
            std::string pattern = (base / "olfuzz.XXXXXX").string();
            if (!mkdtemp(pattern.data())) Stop("cannot make the private working folder");
            return pattern;
        }();
        static const bool removedAtExit = [] {
            std::atexit([] {
                std::error_code ignored;
                std::filesystem::remove_all(dir, ignored);
            });
            return true;
        }();
        (void)removedAtExit;
        return dir;
    }

private:
    [[noreturn]] static void Stop(const char* what) {
        std::perror(what);
        std::exit(1);
    }
    int home_;
};

}  // namespace fuzz
