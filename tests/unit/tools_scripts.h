#pragma once
// For tests of the shell tools, run against fakes of the programs they drive (ctest, cmake, the
// fuzzers) put first on PATH or in a folder of their own, so that no real build or test run is
// needed.
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace tools_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string Here() { return fs::current_path().string(); }

inline void WriteScript(const std::string& path, const std::string& text) {
    fs::create_directories(fs::path(path).parent_path());
    olt::WriteFile(path, text);
    chmod(path.c_str(), 0755);
}

inline std::string Trim(std::string s) {
    while (!s.empty() && (s.back() == '\n' || s.back() == ' ')) s.pop_back();
    return s;
}

// Whether pid is a live process; a zombie no longer runs anything and counts as gone.
inline bool Alive(pid_t pid) {
    if (pid <= 0) return false;
    const std::string stat = olt::ReadFile("/proc/" + std::to_string(pid) + "/stat");
    const auto close = stat.rfind(')');
    if (close == std::string::npos || close + 2 >= stat.size()) return false;
    return stat[close + 2] != 'Z';
}

inline pid_t PidIn(const std::string& path) {
    const std::string text = Trim(olt::ReadFile(path));
    return text.empty() ? -1 : static_cast<pid_t>(std::atol(text.c_str()));
}

// Starts argv (a script, from the source tree) with extra environment, its output going to
// log; in a process group of its own when asked, as a terminal would start it.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::pair<std::string, std::string>>& env,
            const std::string& log, bool ownGroup) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) setpgid(0, 0);
        for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        if (chdir(olt::SourceDir().c_str()) != 0) _exit(126);
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        args.push_back(nullptr);
        execv(args[0], args.data());
        _exit(127);
    }
    return pid;
}

// The wait status of pid once it ends within the time-out; nothing if it runs on.
inline std::optional<int> WaitExit(pid_t pid, std::chrono::milliseconds timeout) {
    std::optional<int> result;
    olt::WaitFor(
        [&] {
            int status = 0;
            if (waitpid(pid, &status, WNOHANG) == pid) result = status;
            return result.has_value();
        },
        timeout, 20ms);
    return result;
}

inline std::string Describe(int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// Kills whatever a failed test left running: the script (with its group when it has one)
// and every process the fakes recorded.
class ScriptTest : public ::testing::Test {
protected:
    void TearDown() override {
        // A TERM first, so that an X server takes its socket with it.
        for (pid_t p : recorded_)
            if (Alive(p)) kill(p, SIGTERM);
        olt::WaitFor([&] {
            for (pid_t p : recorded_)
                if (Alive(p)) return false;
            return true;
        }, 10s);
        for (pid_t p : recorded_)
            if (Alive(p)) kill(p, SIGKILL);
        if (group_ > 0) kill(-group_, SIGKILL);
        if (script_ > 0) {
            kill(script_, SIGKILL);
            waitpid(script_, nullptr, 0);
        }
    }
    void Record(pid_t pid) { recorded_.push_back(pid); }

    pid_t script_ = -1;
    pid_t group_ = -1;  // the script's process group, when it was given one
    std::vector<pid_t> recorded_;
};

}  // namespace tools_test
