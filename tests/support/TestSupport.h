#pragma once
// Helpers shared by the test programs: files, child processes, pixel read-back and
// driving the game binary under its own X display.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace olt {

// Folder of the built executables (with Gfx and Fonts beside them).
std::string BinDir();
// The source tree, for test fixtures kept under tests/.
std::string SourceDir();

bool FileExists(const std::string& path);
std::string ReadFile(const std::string& path);
std::vector<std::string> ReadLines(const std::string& path);
// The scheduler state in a /proc stat file of a process or thread ('R' running, 'S' asleep in a
// call, 'T' stopped, 'Z' a zombie); 0 when it is gone.
char StateIn(const std::string& statFile);
void WriteFile(const std::string& path, const std::string& text);

struct ProcessResult {
    int exitStatus = -1;      // exit status 0..255, or -1 when killed by a signal or timed out
    int signal = 0;           // the signal that ended it, 0 if none
    bool timedOut = false;
    std::string output;       // standard output and standard error, interleaved
};

// Runs argv[0] with the given arguments in the current working directory.
ProcessResult RunProcess(const std::vector<std::string>& argv,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Runs fn in a forked child and reports how the child ended; for code that calls exit().
ProcessResult RunInChild(const std::function<void()>& fn,
                         std::chrono::milliseconds timeout = std::chrono::seconds(60));

// Polls until pred() holds or the time-out passes; returns whether it held.
bool WaitFor(const std::function<bool()>& pred,
             std::chrono::milliseconds timeout = std::chrono::seconds(20),
             std::chrono::milliseconds step = std::chrono::milliseconds(50));

struct Pixel {
    uint8_t r = 0, g = 0, b = 0, a = 0;
    bool operator==(const Pixel& o) const { return r == o.r && g == o.g && b == o.b && a == o.a; }
};
std::ostream& operator<<(std::ostream& os, const Pixel& p);

// Reads one pixel of the back buffer, in the layer's screen coordinates (y downward).
// Call it before the flip: the front buffer reads black afterwards.
Pixel ReadBackPixel(int x, int y);

// One vertex of GL feedback (GL_3D_COLOR_TEXTURE), with y turned into screen rows (downward).
struct FeedbackVertex {
    float x = 0, y = 0, z = 0;
    float r = 0, g = 0, b = 0, a = 0;
    float s = 0, t = 0, p = 0, q = 0;
};
struct FeedbackPrimitive {
    float token = 0;  // GL_POINT_TOKEN, GL_LINE_TOKEN, GL_LINE_RESET_TOKEN, GL_POLYGON_TOKEN...
    std::vector<FeedbackVertex> v;
};
// Runs draw in feedback mode and returns what OpenGL would have rasterised. room is the
// feedback buffer's size in floats (11 per vertex); an overflow fails the calling test.
std::vector<FeedbackPrimitive> CaptureFeedback(const std::function<void()>& draw,
                                               std::size_t room = std::size_t(1) << 23);

// The game binary running under this process's X display, in the working directory. One still
// running when the object goes is stopped with TERM and must end cleanly, by the TERM itself.
class GameProcess {
public:
    // Shared: the test's own process group. Own: a group of its own, as a terminal gives its
    // foreground job; Signal and the final TERM then go to the whole group.
    enum class Group : std::uint8_t { Shared, Own };

    explicit GameProcess(const std::string& exe = BinDir() + "/shooter");
    // Runs argv (found on PATH), e.g. a shell that starts the game.
    GameProcess(const std::vector<std::string>& argv, Group group);
    ~GameProcess();
    GameProcess(const GameProcess&) = delete;
    GameProcess& operator=(const GameProcess&) = delete;

    bool Running();
    // Waits for the process to end; returns its exit status, or -1 when a signal ended it (see
    // EndSignal) or it still runs after the time-out.
    int Wait(std::chrono::milliseconds timeout = std::chrono::seconds(30));
    // The signal that ended the process; 0 while it runs and when it exited.
    int EndSignal() const { return signal_; }
    // How it ended, for failure messages: "exited with status 0", "ended by signal 15
    // (Terminated)" or "still running".
    std::string Ending() const;
    void Kill();
    // Sends sig to the game (or its group) while it runs; false when it has ended.
    bool Signal(int sig);
    pid_t Pid() const { return pid_; }

    // Waits until the game's window is mapped and puts the pointer in it, so keys reach it.
    bool WaitForWindow(std::chrono::milliseconds timeout = std::chrono::seconds(120));
    // Waits for a line of log.txt (in the working directory) that contains text.
    static bool WaitForLog(const std::string& text,
                           std::chrono::milliseconds timeout = std::chrono::seconds(120),
                           const std::string& file = "log.txt");
    // Keys are xdotool key names ("Escape", "Return", "x", "Left"). Holds key down until done() holds, then lets it go; returns whether done() held within the
    // time-out. A press is never lost to a slow frame: it lasts until its effect shows.
    static bool HoldKeyUntil(const std::string& key, const std::function<bool()>& done,
                             std::chrono::milliseconds timeout = std::chrono::seconds(120));
    static void MoveMouse(int x, int y);
    // The mouse button's counterpart of HoldKeyUntil.
    static bool HoldButtonUntil(int button, const std::function<bool()>& done,
                                std::chrono::milliseconds timeout = std::chrono::seconds(120));

private:
    void Reaped(int waitStatus);

    pid_t pid_ = -1;
    Group group_ = Group::Shared;
    int status_ = -1;
    int signal_ = 0;
    bool reaped_ = false;
    std::string window_;
};

}  // namespace olt
