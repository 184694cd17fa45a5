#include "Setup.h"

#include <allegro.h>
#include <alleggl.h>
#include <loadpng.h>

#include <climits>
#include <cstdlib>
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
}  // namespace

bool Setup::SetupProgram(bool keyboard, bool mouse, bool timer) {
    const bool installed = GlDriver::Get()->SetupProgram(keyboard, mouse, timer);
    // Registered after Allegro's own handler, so it runs first at exit, while Allegro and
    // the OpenGL context still exist.
    atexit(OlCollectTheGarbage);

    // Allegro's file-name and image-type calls crash when Allegro itself is not installed.
    const bool allegroInstalled = system_driver != nullptr;
    if (allegroInstalled) {
        std::vector<char> buffer(kPathBufferSize);
        get_executable_name(buffer.data(), kPathBufferSize);
        *get_filename(buffer.data()) = '\0';
        executablePath = buffer.data();
        register_png_file_type();
    }

    if (!installed) {
        // Starts the log afresh as the start-up line would, but says what happened.
        std::string reason = allegro_error;
        OlLog("ERROR: Graphics layer couldn't be started up" + (reason.empty() ? "" : ": " + reason),
              false);
        return false;
    }
    programIsSetUp = true;
    OlLog("Graphics layer started up succesfully", false);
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
    std::vector<char> buffer(kPathBufferSize);
    make_absolute_filename(buffer.data(), executablePath.c_str(), path.c_str(), kPathBufferSize);
    return buffer.data();
}

int Setup::GetWindowWidth() { return SCREEN_W; }
int Setup::GetWindowHeight() { return SCREEN_H; }

void Setup::SuspendProgram() { OlGetCollection()->UnloadAllToMemory(); }
void Setup::WakeUpProgram() { OlGetCollection()->LoadAllToGPU(); }

}  // namespace ol
