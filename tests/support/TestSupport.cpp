/*
 * Gives the tests their file access, child processes, OpenGL read-back and control of a running
 * game. RunProcess and RunInChild fork with both output streams on one pipe and leave the rest to
 * Reap, which drains the pipe, enforces the time-out and fills the ProcessResult. GameProcess
 * keeps its child across calls instead: Running polls it without blocking, Reaped records how it
 * ended, and Wait, Signal and the destructor build on those two. Window, key and mouse steps run
 * xdotool through RunProcess, and WaitFor is the polling loop under nearly all the waiting.
 */
#include "TestSupport.h"

#include <GL/gl.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <ostream>
#include <sstream>
#include <thread>

namespace olt {

std::string BinDir() { return OL_BIN_DIR; }
std::string SourceDir() { return OL_SOURCE_DIR; }

bool FileExists(const std::string& path) { return access(path.c_str(), F_OK) == 0; }

// A file that can't be opened reads as an empty string, which StateIn and WaitForLog take as
// nothing there yet or any more.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream ss;
    ss << in.rdbuf();
    return ss.str();
}

// "a\nb" and "a\nb\n" both give two lines: a closing newline adds no empty one.
std::vector<std::string> ReadLines(const std::string& path) {
    std::vector<std::string> lines;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

char StateIn(const std::string& statFile) {
    // The state follows the command's name in parentheses, which may itself hold ") ".
    const std::string stat = ReadFile(statFile);
    // Searching from the end passes over parentheses in the name. In "7 (sh) R 1" the last ')' is
    // at 5, so the state is the character at 7.
    const std::size_t close = stat.rfind(')');
    return close == std::string::npos || close + 2 >= stat.size() ? 0 : stat[close + 2];
}

void WriteFile(const std::string& path, const std::string& text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

namespace {

using Clock = std::chrono::steady_clock;

// Reaps pid within the time-out, killing it when it runs over.
ProcessResult Reap(pid_t pid, int outFd, std::chrono::milliseconds timeout) {
    ProcessResult r;
    const auto deadline = Clock::now() + timeout;
    int status = 0;
    bool done = false;
    // Reads must not block here, or a silent child would keep the loop from ever checking its end
    // or the deadline.
    if (outFd >= 0) fcntl(outFd, F_SETFL, O_NONBLOCK);
    char buf[4096];
    while (!done) {
        // Emptying the pipe on every pass keeps a talkative child from stalling on a full pipe and
        // so never ending.
        if (outFd >= 0) {
            ssize_t n;
            while ((n = read(outFd, buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
        }
        pid_t w = waitpid(pid, &status, WNOHANG);
        if (w == pid) { done = true; break; }
        if (Clock::now() > deadline) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            r.timedOut = true;
            done = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (outFd >= 0) {
        // Back to blocking reads for what was written since the last pass; they go on to end of
        // file, which comes once every copy of the write end is closed.
        fcntl(outFd, F_SETFL, 0);
        ssize_t n;
        while ((n = read(outFd, buf, sizeof buf)) > 0) r.output.append(buf, static_cast<size_t>(n));
        close(outFd);
    }
    // A child may exit by itself just before the SIGKILL lands; the timedOut test keeps exitStatus
    // at -1 even then.
    if (!r.timedOut && WIFEXITED(status)) r.exitStatus = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
    return r;
}

}  // namespace

ProcessResult RunProcess(const std::vector<std::string>& argv, std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        // Descriptors 1 and 2 now hold the pipe, so the originals can go.
        close(fds[1]);
        // A sanitizer preload meant for our own programs makes X tools fail their leak check.
        if (argv[0] == "xdotool") unsetenv("LD_PRELOAD");
        std::vector<char*> args;
        for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
        // execvp finds the end of the arguments by this null pointer.
        args.push_back(nullptr);
        execvp(args[0], args.data());
        // Reached only when execvp fails; 127 is the shell's status for a command not found. _exit
        // skips the exit handlers and stdio buffers copied from the test program.
        _exit(127);
    }
    // The parent's own copy of the write end must go, or Reap's last read would never see end of
    // file.
    close(fds[1]);
    return Reap(pid, fds[0], timeout);
}

ProcessResult RunInChild(const std::function<void()>& fn, std::chrono::milliseconds timeout) {
    int fds[2];
    if (pipe(fds) != 0) return {};
    // Text still buffered at the fork would be copied into the child and written a second time by
    // its flush.
    std::fflush(nullptr);
    pid_t pid = fork();
    if (pid == 0) {
        dup2(fds[1], 1);
        dup2(fds[1], 2);
        close(fds[0]);
        close(fds[1]);
        fn();
        // _exit doesn't flush stdio, so what fn printed is pushed out first. An fn that calls
        // exit() never gets here and reports its own status.
        std::fflush(nullptr);
        _exit(0);
    }
    close(fds[1]);
    return Reap(pid, fds[0], timeout);
}

bool WaitFor(const std::function<bool()>& pred, std::chrono::milliseconds timeout,
             std::chrono::milliseconds step) {
    const auto deadline = Clock::now() + timeout;
    while (true) {
        // Tested before the deadline, so pred runs at least once even with a time-out of zero.
        if (pred()) return true;
        if (Clock::now() > deadline) return false;
        std::this_thread::sleep_for(step);
    }
}

std::ostream& operator<<(std::ostream& os, const Pixel& p) {
    // Without the casts the uint8_t channels would print as characters.
    return os << "rgba(" << int(p.r) << "," << int(p.g) << "," << int(p.b) << "," << int(p.a) << ")";
}

Pixel ReadBackPixel(int x, int y) {
    // viewport[3] is the height: with 768, y 0 reads row 767 and y 767 reads row 0.
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    // The read buffer is remembered and put back below, so the caller's choice survives the call.
    GLint readBuffer = 0;
    glGetIntegerv(GL_READ_BUFFER, &readBuffer);
    glReadBuffer(GL_BACK);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    unsigned char px[4] = {0, 0, 0, 0};
    // The back buffer's rows count upward from the bottom; the layer's y grows downward.
    glReadPixels(x, viewport[3] - 1 - y, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, px);
    glReadBuffer(static_cast<GLenum>(readBuffer));
    return Pixel{px[0], px[1], px[2], px[3]};
}

std::vector<FeedbackPrimitive> CaptureFeedback(const std::function<void()>& draw, std::size_t room) {
    std::vector<GLfloat> buffer(room);
    // OpenGL wants the buffer set before feedback mode is entered.
    glFeedbackBuffer(static_cast<GLsizei>(buffer.size()), GL_3D_COLOR_TEXTURE, buffer.data());
    glRenderMode(GL_FEEDBACK);
    draw();
    // Leaving feedback mode returns the number of floats written, or a negative number on
    // overflow; the loop below then does nothing and the result is empty.
    const GLint n = glRenderMode(GL_RENDER);
    EXPECT_GE(n, 0) << "feedback buffer overflow";
    GLint viewport[4] = {0, 0, 0, 0};
    glGetIntegerv(GL_VIEWPORT, viewport);
    const float height = static_cast<float>(viewport[3]);
    constexpr int kStride = 11;  // x, y, z, the colour (4) and the texture coordinates (4)

    std::vector<FeedbackPrimitive> out;
    for (GLint i = 0; i < n;) {
        FeedbackPrimitive prim;
        prim.token = buffer[i++];
        int count = 0;
        if (prim.token == GL_POINT_TOKEN || prim.token == GL_BITMAP_TOKEN ||
            prim.token == GL_DRAW_PIXEL_TOKEN || prim.token == GL_COPY_PIXEL_TOKEN) {
            count = 1;
        } else if (prim.token == GL_LINE_TOKEN || prim.token == GL_LINE_RESET_TOKEN) {
            count = 2;
        } else if (prim.token == GL_POLYGON_TOKEN) {
            count = static_cast<int>(buffer[i++]);
        } else if (prim.token == GL_PASS_THROUGH_TOKEN) {
            // A pass-through marker carries one value and no vertices.
            ++i;
            continue;
        } else {
            ADD_FAILURE() << "unknown feedback token " << prim.token;
            // The length of an unknown record can't be told, so nothing after it could be read in
            // step.
            break;
        }
        for (int k = 0; k < count; ++k, i += kStride) {
            const GLfloat* f = &buffer[static_cast<std::size_t>(i)];
            // Feedback positions are continuous, not row numbers, so there is no - 1 as in
            // ReadBackPixel: at height 768, y 768 becomes 0.
            prim.v.push_back(FeedbackVertex{f[0], height - f[1], f[2], f[3], f[4], f[5], f[6],
                                            f[7], f[8], f[9], f[10]});
        }
        out.push_back(std::move(prim));
    }
    return out;
}

// ---- the game under its own display -------------------------------------------------------

GameProcess::GameProcess(const std::string& exe) : GameProcess(std::vector<std::string>{exe}, Group::Shared) {}

// Output isn't captured here, and a failed execvp shows only later, as exit status 127.
GameProcess::GameProcess(const std::vector<std::string>& argv, Group group) : group_(group) {
    std::vector<char*> args;
    for (const auto& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    pid_ = fork();
    if (pid_ == 0) {
        if (group_ == Group::Own) setpgid(0, 0);
        execvp(args[0], args.data());
        _exit(127);
    }
    if (pid_ > 0 && group_ == Group::Own) {
        // Set on both sides, so that the group stands before either goes on.
        setpgid(pid_, pid_);
        // A member that outlives its parent (the game after its shell) comes back to this
        // process to be reaped, so the end of the group can be seen.
        prctl(PR_SET_CHILD_SUBREAPER, 1);
    }
}

GameProcess::~GameProcess() {
    // Signal is false for a game that has already ended, so a test that saw it end gets no check
    // here.
    if (Signal(SIGTERM)) {
        Wait(std::chrono::seconds(30));
        if (Running()) {
            ADD_FAILURE() << "the game did not end on TERM";
            Kill();
        } else {
            EXPECT_EQ(EndSignal(), SIGTERM) << "the game's end on TERM: " << Ending();
        }
    }
    if (group_ == Group::Own && pid_ > 0) {
        // The leader may be gone while others of its group (the game under a shell) still run;
        // they got the TERM too, or get it now, and leave no process behind the test.
        kill(-pid_, SIGTERM);
        const auto gone = [this] {
            // A zombie still counts as a member of its group, so the dead are reaped before the
            // group is probed.
            while (waitpid(-pid_, nullptr, WNOHANG) > 0) {
            }
            // Signal 0 sends nothing; it fails once the group has no member left.
            return kill(-pid_, 0) != 0;
        };
        if (!WaitFor(gone, std::chrono::seconds(30), std::chrono::milliseconds(20))) {
            ADD_FAILURE() << "the game's process group did not end on TERM";
            kill(-pid_, SIGKILL);
            while (waitpid(-pid_, nullptr, 0) > 0) {
            }
        }
    }
}

bool GameProcess::Running() {
    // Once reaped, the pid may be given to another process, so it is never polled again; Signal
    // relies on this too.
    if (pid_ <= 0 || reaped_) return false;
    int status = 0;
    pid_t w = waitpid(pid_, &status, WNOHANG);
    if (w == pid_) {
        Reaped(status);
        return false;
    }
    return true;
}

// Exit with 3 stores status 3 and signal 0; an end by TERM stores -1 and 15.
void GameProcess::Reaped(int status) {
    reaped_ = true;
    status_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    signal_ = WIFSIGNALED(status) ? WTERMSIG(status) : 0;
}

int GameProcess::Wait(std::chrono::milliseconds timeout) {
    if (!WaitFor([this] { return !Running(); }, timeout, std::chrono::milliseconds(20))) return -1;
    return status_;
}

// Goes by what was last recorded and doesn't poll, so call Running or Wait first.
std::string GameProcess::Ending() const {
    if (!reaped_) return "still running";
    if (signal_ != 0) return "ended by signal " + std::to_string(signal_) + " (" + strsignal(signal_) + ")";
    return "exited with status " + std::to_string(status_);
}

void GameProcess::Kill() {
    if (pid_ > 0 && !reaped_) {
        kill(group_ == Group::Own ? -pid_ : pid_, SIGKILL);
        int status = 0;
        waitpid(pid_, &status, 0);
        Reaped(status);
    }
}

bool GameProcess::Signal(int sig) { return Running() && kill(group_ == Group::Own ? -pid_ : pid_, sig) == 0; }

bool GameProcess::WaitForWindow(std::chrono::milliseconds timeout) {
    // Allegro also makes an unmapped helper window; --onlyvisible skips it.
    bool found = WaitFor([this] {
        if (!Running()) return false;
        ProcessResult r = RunProcess({"xdotool", "search", "--onlyvisible", "--class", "allegro"},
                                     std::chrono::seconds(60));
        std::istringstream in(r.output);
        std::string id;
        // The first id printed is kept as the window for the commands below.
        if (r.exitStatus == 0 && (in >> id)) { window_ = id; return true; }
        return false;
    }, timeout, std::chrono::milliseconds(100));
    if (!found) return false;
    // With no window manager, keys go to the window under the pointer.
    const std::chrono::milliseconds slow = std::chrono::seconds(60);
    // Window-relative, the middle of a 1024 x 768 window.
    return RunProcess({"xdotool", "mousemove", "--window", window_, "512", "384"}, slow).exitStatus == 0 &&
           RunProcess({"xdotool", "windowfocus", "--sync", window_}, slow).exitStatus == 0;
}

bool GameProcess::WaitForLog(const std::string& text, std::chrono::milliseconds timeout,
                             const std::string& file) {
    // The whole file is read again on each poll, so text logged before the call counts too.
    return WaitFor([&] { return ReadFile(file).find(text) != std::string::npos; }, timeout);
}

namespace {

// Presses with xdotool's down command, waits until done() holds and lets go with the up
// command; whether done() held within the time-out.
bool HoldUntil(const char* down, const char* up, const std::string& what,
               const std::function<bool()>& done, std::chrono::milliseconds timeout) {
    RunProcess({"xdotool", down, what});
    const bool held = WaitFor(done, timeout);
    // Let go even after a time-out, so that no key or button stays down for later steps.
    RunProcess({"xdotool", up, what});
    return held;
}

}  // namespace

bool GameProcess::HoldKeyUntil(const std::string& key, const std::function<bool()>& done,
                               std::chrono::milliseconds timeout) {
    return HoldUntil("keydown", "keyup", key, done, timeout);
}

void GameProcess::MoveMouse(int x, int y) {
    // Screen coordinates, unlike the window-relative move in WaitForWindow.
    RunProcess({"xdotool", "mousemove", std::to_string(x), std::to_string(y)});
}

bool GameProcess::HoldButtonUntil(int button, const std::function<bool()>& done,
                                  std::chrono::milliseconds timeout) {
    return HoldUntil("mousedown", "mouseup", std::to_string(button), done, timeout);
}

}  // namespace olt
