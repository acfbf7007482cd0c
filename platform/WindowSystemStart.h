// Qt's start of the window system, told in one line when it fails. Without a display (none set, or one
// that does not answer) Qt prints a screenful about platform plugins and aborts; a user who started the
// program over SSH needs only to hear that there is no display.
#pragma once

namespace platform {

// While alive, and until started(), Qt's messages of its window-system categories (qt.qpa.*) are held.
// Should the window system fail to start, the program ends there with exit status 1 and one line on the
// standard error stream: "PROGRAM: no display to open the window on (WHY)". Once started, the held messages
// go out as any other. One at a time.
class WindowSystemStart {
public:
    explicit WindowSystemStart(const char* programName);
    ~WindowSystemStart();
    WindowSystemStart(const WindowSystemStart&) = delete;
    WindowSystemStart& operator=(const WindowSystemStart&) = delete;

    // The application object exists: the window system is up.
    void started();
};

}  // namespace platform
