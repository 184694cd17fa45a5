#pragma once
// For tests of the shell tools, run against fakes of the programs they drive (ctest, cmake, the
// fuzzers) put first on PATH or in a folder of their own, so that no real build or test run is
// needed.
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "TestSupport.h"

namespace tools_test {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

inline std::string Here() { return fs::current_path().string(); }

// The names in folder, each after a space: empty for an empty folder.
inline std::string EntriesOf(const std::string& folder) {
    std::string names;
    for (const auto& entry : fs::directory_iterator(folder)) names += " " + entry.path().filename().string();
    return names;
}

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

// The state letter of pid in /proc ('T' stopped, 'Z' a zombie), or 0 when it is gone.
inline char State(pid_t pid) { return olt::StateIn("/proc/" + std::to_string(pid) + "/stat"); }

// Whether a signal sent to pid waits to be taken (one ignored is never pending; one caught
// stops being pending once its handler runs).
inline bool SignalPending(pid_t pid, int signal) {
    std::istringstream status(olt::ReadFile("/proc/" + std::to_string(pid) + "/status"));
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("SigPnd:", 0) != 0 && line.rfind("ShdPnd:", 0) != 0) continue;
        const unsigned long long mask = std::strtoull(line.c_str() + 7, nullptr, 16);
        if (mask & (1ull << (signal - 1))) return true;
    }
    return false;
}

// Every process of a test's script carries this variable with the test's own folder as its
// value: whatever the script started, and whatever those started, is found by it.
constexpr const char* kMark = "OL_TOOLS_TEST_MARK";

// The live processes that carry mark.
inline std::vector<pid_t> Marked(const std::string& mark) {
    const std::string needle = std::string(1, '\0') + kMark + "=" + mark + std::string(1, '\0');
    std::vector<pid_t> found;
    std::error_code error;
    for (const auto& entry : fs::directory_iterator("/proc", error)) {
        const std::string name = entry.path().filename().string();
        if (name.find_first_not_of("0123456789") != std::string::npos) continue;
        const pid_t pid = static_cast<pid_t>(std::atol(name.c_str()));
        const std::string environ = std::string(1, '\0') + olt::ReadFile(entry.path().string() + "/environ");
        if (environ.find(needle) != std::string::npos && Alive(pid)) found.push_back(pid);
    }
    return found;
}

inline std::string Describe(const std::vector<pid_t>& pids) {
    std::string text;
    for (pid_t p : pids) {
        std::string cmd = olt::ReadFile("/proc/" + std::to_string(p) + "/cmdline");
        for (char& c : cmd)
            if (c == '\0') c = ' ';
        text += "\n  " + std::to_string(p) + ": " + cmd;
    }
    return text;
}

using Env = std::vector<std::pair<std::string, std::string>>;

namespace detail {
inline void ExecIn(const std::vector<std::string>& argv, const Env& env) {
    for (const auto& [k, v] : env) setenv(k.c_str(), v.c_str(), 1);
    if (chdir(olt::SourceDir().c_str()) != 0) _exit(126);
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    execv(args[0], args.data());
    _exit(127);
}
}  // namespace detail

// Starts argv (a script, from the source tree) with extra environment, its output going to
// log; in a process group of its own when asked, as a terminal would start it.
inline pid_t Spawn(const std::vector<std::string>& argv, const Env& env, const std::string& log, bool ownGroup) {
    const pid_t pid = fork();
    if (pid == 0) {
        if (ownGroup) setpgid(0, 0);
        const int fd = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        dup2(fd, 1);
        dup2(fd, 2);
        close(fd);
        detail::ExecIn(argv, env);
    }
    return pid;
}

// A pseudo-terminal set to tostop, as a user's may be: a process of a background group that
// writes to it is stopped. What is written to it is copied to a log file.
class Terminal {
public:
    explicit Terminal(const std::string& log) {
        if (openpty(&master_, &slave_, nullptr, nullptr, nullptr) != 0) return;
        termios modes{};
        if (tcgetattr(slave_, &modes) != 0) return;
        modes.c_lflag |= TOSTOP;
        if (tcsetattr(slave_, TCSANOW, &modes) != 0) return;
        out_ = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
        if (out_ >= 0) reader_ = std::thread([this] { Copy(); });
    }
    ~Terminal() {
        stop_ = true;
        if (reader_.joinable()) reader_.join();
        for (int fd : {master_, slave_, out_})
            if (fd >= 0) close(fd);
    }
    Terminal(const Terminal&) = delete;
    Terminal& operator=(const Terminal&) = delete;

    bool Ready() const { return reader_.joinable(); }

    // Starts argv as the session leader of this terminal, in its foreground group, as a login
    // shell's command would be.
    pid_t Spawn(const std::vector<std::string>& argv, const Env& env) {
        const pid_t pid = fork();
        if (pid == 0) {
            setsid();
            if (ioctl(slave_, TIOCSCTTY, 0) != 0) _exit(125);
            for (int fd : {0, 1, 2}) dup2(slave_, fd);
            close(slave_);
            close(master_);
            detail::ExecIn(argv, env);
        }
        close(slave_);  // its end: the terminal hangs up once the child's processes close theirs
        slave_ = -1;
        return pid;
    }

private:
    void Copy() const {
        char buffer[4096];
        while (true) {
            pollfd in{master_, POLLIN, 0};
            const int ready = poll(&in, 1, 50);
            ssize_t n = -1;
            if (ready > 0) n = read(master_, buffer, sizeof buffer);
            if (n > 0) {
                if (write(out_, buffer, static_cast<std::size_t>(n)) != n) return;
            } else if (stop_) {
                return;
            } else if (ready > 0) {
                std::this_thread::sleep_for(50ms);  // hung up: nothing more until the end
            }
        }
    }

    int master_ = -1, slave_ = -1, out_ = -1;
    std::atomic<bool> stop_{false};
    std::thread reader_;
};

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

// WaitExit for a process no fixture stops: one that runs on past the time-out is killed and reaped.
inline std::optional<int> WaitExitOrKill(pid_t pid, std::chrono::milliseconds timeout) {
    const std::optional<int> status = WaitExit(pid, timeout);
    if (!status) {
        kill(pid, SIGKILL);
        waitpid(pid, nullptr, 0);
    }
    return status;
}

inline std::string Describe(const int status) {
    if (WIFEXITED(status)) return "exit status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) return "killed by signal " + std::to_string(WTERMSIG(status));
    return "wait status " + std::to_string(status);
}

// Kills whatever a failed test left running: the script (with its group when it has one),
// every process the fakes recorded and every process that carries the test's mark.
class ScriptTest : public ::testing::Test {
protected:
    void TearDown() override {
        std::vector<pid_t> left = recorded_;
        for (pid_t p : Marked(Here())) left.push_back(p);
        // A TERM first, so that an X server takes its socket with it.
        for (pid_t p : left)
            if (Alive(p)) kill(p, SIGTERM);
        olt::WaitFor([&] {
            for (pid_t p : left)
                if (Alive(p)) return false;
            return true;
        }, 10s);
        for (pid_t p : left)
            if (Alive(p)) kill(p, SIGKILL);
        if (group_ > 0) kill(-group_, SIGKILL);
        if (script_ > 0) {
            kill(script_, SIGKILL);
            waitpid(script_, nullptr, 0);
        }
    }
    void Record(pid_t pid) { recorded_.push_back(pid); }

    // env with the test's mark added.
    static Env Marking(Env env) {
        env.emplace_back(kMark, Here());
        return env;
    }

    // Expects that nothing the script started runs on (it may take a moment to die).
    static void ExpectNothingLeftRunning() {
        EXPECT_TRUE(olt::WaitFor([] { return Marked(Here()).empty(); }, 20s))
            << "left running:" << Describe(Marked(Here()));
    }

    pid_t script_ = -1;
    pid_t group_ = -1;  // the script's process group, when it was given one
    std::vector<pid_t> recorded_;
};

// What every test of tools/setup.sh runs it with: a scratch TMPDIR, expected empty at the end,
// and a machine that has every package (dpkg-query says so), where an attempt to install one
// anyway (apt-get, sudo) fails the test instead of changing the machine.
class SetupScript : public ScriptTest {
protected:
    void SetUp() override {
        bin_ = Here() + "/fakebin";
        tmp_ = Here() + "/tmp";
        rec_ = Here() + "/rec";
        fs::create_directories(tmp_);
        fs::create_directories(rec_);
        WriteScript(bin_ + "/dpkg-query", "#!/bin/sh\nprintf 'install ok installed'\n");
        for (const char* name : {"apt-get", "sudo"})
            WriteScript(bin_ + "/" + name, "#!/bin/sh\necho \"$0 $*\" >> '" + Installs() + "'\nexit 1\n");
    }
    void TearDown() override {
        ScriptTest::TearDown();
        EXPECT_FALSE(olt::FileExists(Installs())) << "setup.sh tried to install:\n" << olt::ReadFile(Installs());
        EXPECT_EQ(EntriesOf(tmp_), "") << "left behind in TMPDIR";
    }

    std::string Installs() const { return Here() + "/installs"; }
    std::string Log() const { return Here() + "/setup.log"; }
    std::string Output() const { return olt::ReadFile(Log()); }

    Env SetupEnv(Env extra = {}) const {
        extra.emplace_back("PATH", bin_ + ":" + std::getenv("PATH"));
        extra.emplace_back("TMPDIR", tmp_);
        return Marking(std::move(extra));
    }
    pid_t StartSetup(const std::vector<std::string>& args, Env extra = {}) {
        std::vector<std::string> argv{olt::SourceDir() + "/tools/setup.sh"};
        argv.insert(argv.end(), args.begin(), args.end());
        script_ = Spawn(argv, SetupEnv(std::move(extra)), Log(), false);
        return script_;
    }

    // Waits for setup.sh's end (fatal after 60 s) and expects its status.
    void ExpectExit(int wantStatus) {
        const auto status = WaitExit(script_, 60s);
        ASSERT_TRUE(status.has_value()) << "setup.sh still runs 60 s on; it said:\n" << Output();
        script_ = -1;
        EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == wantStatus)
            << "want exit status " << wantStatus << ", got " << Describe(*status) << "; it said:\n" << Output();
    }
    // The same, and nothing it started left running.
    void ExpectEndWith(int wantStatus) {
        ASSERT_NO_FATAL_FAILURE(ExpectExit(wantStatus));
        ExpectNothingLeftRunning();
    }

    // bin_: the fakes first on the script's PATH; tmp_: its TMPDIR; rec_: where fakes record.
    std::string bin_, tmp_, rec_;
};

}  // namespace tools_test
