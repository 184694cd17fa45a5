#include "Setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <loadpng.h>

#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "Blenders.h"
#include "Canvas.h"
#include "GarbageCollector.h"
#include "GlDriver.h"
#include "InitOrder.h"
#include "Log.h"
#include "Settings.h"
#include "Transforms.h"

namespace ol {

bool Setup::programIsSetUp = false;
bool Setup::screenIsSetUp = false;
std::string Setup::executablePath OL_INIT_LAYER;

namespace {
// Room for the longest path the system can open, and for a relative name joined to it.
constexpr int kPathBufferSize = 2 * PATH_MAX;
// Allegro reads the program's own path into a buffer of its own of this size and cuts a
// longer path there without a word, so an answer that fills it may be cut short.
constexpr std::size_t kAllegroNameRoom = 1024;

// The running program's full file name, or empty with the reason in reason when it cannot be
// known whole: a cut name would give a wrong folder, from which every relative load fails.
std::string ExecutableFileName(std::string& reason) {
    std::vector<char> buffer(kPathBufferSize);
    get_executable_name(buffer.data(), kPathBufferSize);
    const std::string allegroName = buffer.data();
#ifdef __linux__
    // The kernel's own name for the program, read with a buffer grown until the name fits.
    std::vector<char> own(256);
    ssize_t n;
    while ((n = readlink("/proc/self/exe", own.data(), own.size())) >= 0 &&
           static_cast<std::size_t>(n) == own.size()) {
        own.resize(own.size() * 2);
    }
    if (n >= 0) {
        const std::string ownName(own.data(), static_cast<std::size_t>(n));
        // Allegro's answer is the same name, or the start of it when it was cut.
        if (ownName.compare(0, allegroName.size(), allegroName) == 0) return ownName;
        return allegroName;
    }
    const int error = errno;
    if (error == ENAMETOOLONG || allegroName.size() + 1 >= kAllegroNameRoom) {
        reason = std::string("The program's own path could not be read whole (") +
                 std::strerror(error) + "), so relative paths are not resolved against its folder";
        return "";
    }
#else
    if (allegroName.size() + 1 >= kAllegroNameRoom) {
        reason = "The program's own path may be cut short, so relative paths are not resolved "
                 "against its folder";
        return "";
    }
#endif
    return allegroName;
}

// Where to cut a long folder (ending in its delimiter) so that Allegro, which cuts its answer
// at kAllegroNameRoom, sees only the folder's last segments: one more than the ".." steps in
// path, so path can never climb out of them and Allegro's result for them, put after the rest
// of the folder, is the one it would give for the whole folder (a relative path itself near
// that size is still cut by Allegro). 0 keeps the folder whole.
std::size_t AllegroPartOfFolder(const std::string& folder, const std::string& path) {
    if (folder.size() + path.size() + 1 < kAllegroNameRoom || folder.empty()) return 0;
    int climbs = 0;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find_first_of("/\\", start);
        if (end == std::string::npos) end = path.size();
        if (path.compare(start, end - start, "..") == 0) ++climbs;
        start = end + 1;
    }
    std::size_t cut = folder.size() - 1;
    for (int i = 0; i <= climbs; ++i) {
        if (cut == 0 || (cut = folder.rfind('/', cut - 1)) == std::string::npos) return 0;
    }
    return cut;
}

}  // namespace

bool Setup::SetupProgram(bool keyboard, bool mouse, bool timer) {
    const bool installed = GlDriver::Get()->SetupProgram(keyboard, mouse, timer);
    // Registered after Allegro's own handler, so it runs first at exit, while Allegro and
    // the OpenGL context still exist.
    atexit(OlCollectTheGarbage);

    // Allegro's file-name and image-type calls crash when Allegro itself is not installed.
    const bool allegroInstalled = system_driver != nullptr;
    std::string pathProblem;
    if (allegroInstalled) {
        std::string name = ExecutableFileName(pathProblem);
        name.resize(static_cast<std::size_t>(get_filename(name.c_str()) - name.c_str()));
        executablePath = name;
        register_png_file_type();
    }

    if (!installed) {
        // Starts the log afresh as the start-up line would, but says what happened.
        std::string reason = allegro_error;
        OlLog("ERROR: Graphics layer couldn't be started up" + (reason.empty() ? "" : ": " + reason),
              false);
        if (!pathProblem.empty()) OlError(pathProblem);
        return false;
    }
    programIsSetUp = true;
    OlLog("Graphics layer started up succesfully", false);
    // After the start-up line, which starts the log afresh.
    if (!pathProblem.empty()) OlError(pathProblem);
    return true;
}

bool Setup::SetupProgram(int flags) {
    return SetupProgram((flags & 1) != 0, (flags & 2) != 0, (flags & 4) != 0);
}

bool Setup::SetupScreen(int width, int height, bool fullscreen, int colorDepth, int zDepth,
                        int sixth) {
    // The driver logs a display that cannot be opened. Without a display there is no
    // OpenGL context to put into the 2D state, and loads stay queued.
    if (!GlDriver::Get()->SetupScreen(width, height, fullscreen, colorDepth, zDepth, sixth)) {
        return false;
    }
    screenIsSetUp = true;
    const int screenW = GetWindowWidth();
    const int screenH = GetWindowHeight();
    Settings::SetOrthographicProjection(screenW, screenH);
    Blenders::Set(BLEND_ALPHA);
    Transforms::SetRotationPivot(static_cast<float>(screenW / 2), static_cast<float>(screenH / 2));
    Transforms::SetColorChannels(Rgba::WHITE);
    Settings::SetAntialiasing(true);
    Canvas::SetTo(BACKBUFFER_TARGET);
    Canvas::SetPixelWriteMode(WRITE_COLOR_ONLY);
    OlGetCollection()->ExecuteQueues();
    OlLog("Screen set up succesfully\n", true);
    return true;
}

std::string Setup::ToAbsolutePathname(std::string path) {
    if (!is_relative_filename(path.c_str())) return path;
    const std::size_t cut = AllegroPartOfFolder(executablePath, path);
    std::vector<char> buffer(kPathBufferSize);
    make_absolute_filename(buffer.data(), executablePath.c_str() + cut, path.c_str(),
                           kPathBufferSize);
    return executablePath.substr(0, cut) + buffer.data();
}

int Setup::GetWindowWidth() { return SCREEN_W; }
int Setup::GetWindowHeight() { return SCREEN_H; }

void Setup::SuspendProgram() { OlGetCollection()->UnloadAllToMemory(); }
void Setup::WakeUpProgram() { OlGetCollection()->LoadAllToGPU(); }

}  // namespace ol
