#pragma once
// Program and screen set-up over the active OpenGL driver, and the questions that depend on
// it: whether set-up has happened, the executable's folder, the screen size.
#include <string>

namespace ol {

class Setup {
public:
    // Installs Allegro, AllegroGL and the requested services, registers the exit-time
    // destruction of GPU resources, records the executable's folder and starts "layer.log".
    // False (and an error line in the log) when the driver's installation failed.
    static bool SetupProgram(bool keyboard, bool mouse, bool timer);
    // Bit 0 keyboard, bit 1 mouse, bit 2 timer.
    static bool SetupProgram(int flags);
    // Opens the display and puts OpenGL into the layer's 2D state. False when the display
    // could not be opened; the OpenGL state steps are then skipped, since no context exists.
    // The sixth argument is accepted and ignored.
    static bool SetupScreen(int width, int height, bool fullscreen, int colorDepth, int zDepth,
                            int sixth);

    static bool IsProgramSetUp() { return programIsSetUp; }
    // While false, image and font loads are queued.
    static bool IsScreenSetUp() { return screenIsSetUp; }
    // Empty when the program's path could not be known whole (the log says why).
    static std::string GetExecutablePath() { return executablePath; }
    // Relative paths are taken against the executable's folder; absolute ones come back as is.
    static std::string ToAbsolutePathname(std::string path);

    // The active graphics driver's size, 0 while there is none (SCREEN_W, SCREEN_H).
    static int GetWindowWidth();
    static int GetWindowHeight();

    static void SuspendProgram();
    static void WakeUpProgram();

private:
    static bool programIsSetUp;
    static bool screenIsSetUp;
    static std::string executablePath;
};

}  // namespace ol
