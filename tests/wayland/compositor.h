// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// A Wayland compositor nested on a test's own XServer, as a window of it, with
// an Xwayland of its own for X clients such as the viewer.
//
// A client's window is then seen on two servers: its title and place on the
// Xwayland, where the compositor is the window manager, and its pixels on the
// outer server, in the compositor's window, which is what the compositor
// shows. Input goes in through XTest on the outer server, so every press, move
// and key passes through the compositor's own input handling.
//
// A compositor that can no longer be nested (mutter from 49 on) runs headless
// instead, with a virtual monitor of the size asked for: then the Xwayland is
// the only server there is, and both the pixels and the input are its own
// (see nestedOnX11() in compositor_start.cpp, where what each compositor can
// do is decided).
#pragma once

#include "xsession.h"

#include <filesystem>
#include <memory>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fvtest {

// The compositors, from their one table.
enum class Shell {
#define FLAG_VIEWER_COMPOSITOR(name, program, package) name,
#include "compositors.inc"
#undef FLAG_VIEWER_COMPOSITOR
};
// Every one of them, in the table's order.
inline constexpr Shell allShells[] = {
#define FLAG_VIEWER_COMPOSITOR(name, program, package) Shell::name,
#include "compositors.inc"
#undef FLAG_VIEWER_COMPOSITOR
};

const char* shellName(Shell shell);
// The program each compositor is, and the Debian package that has it.
const char* programOf(Shell shell);
const char* packageOf(Shell shell);

// The space a window manager's frame takes on each side of a client area.
struct Frame {
    int left = 0;
    int right = 0;
    int top = 0;
    int bottom = 0;
};

class Compositor {
  public:
    // Started on the outer server with one output of width x height, and
    // ready: its Xwayland up with the compositor managing its windows. Throws
    // when it is not within the time-out.
    Compositor(const XServer& outer, Shell shell, int width = 1024, int height = 1024);
    ~Compositor();
    Compositor(const Compositor&) = delete;
    Compositor& operator=(const Compositor&) = delete;

    Shell shell() const
    {
        return shell_;
    }
    // The test's own connection to the compositor's Xwayland.
    Display* xwayland() const
    {
        return xwayland_;
    }
    int width() const
    {
        return width_;
    }
    int height() const
    {
        return height_;
    }
    // Whether the compositor is a window on the outer server, or headless.
    bool nested() const
    {
        return output_ != noWindow;
    }
    // The server whose XTest the test's input goes through: the outer one,
    // when the compositor is nested there, or else its Xwayland.
    Display* input() const;
    // What the compositor wrote on its standard error so far.
    std::string log();

    // A program started as a client of the Xwayland, as the compositor's own
    // user: Xwayland may let no other in.
    std::unique_ptr<Program> start(const std::string& path, const std::vector<std::string>& args = {}) const;

    // The mapped client window with this title, as the compositor lists its
    // clients on the Xwayland; noWindow on time-out.
    Window findClient(const std::string& title, milliseconds timeout = milliseconds(20000)) const;
    // Asks for a new size of the client area, as the client itself may: the
    // compositor decides.
    void requestSize(Window client, int newWidth, int newHeight) const;
    // The frame the compositor gives it, as it tells its clients.
    Frame frame(Window client) const;
    // Its client area, in the output's pixels: the Xwayland's root is the
    // output.
    Geometry geometry(Window client) const;
    // Its pixels as the compositor shows them, read on the outer server; or,
    // headless, as the Xwayland holds them.
    Image grab(Window client) const;

    // Input through XTest on input(); the pointer's position is in the client
    // area's pixels.
    void movePointer(Window client, int x, int y) const;
    // Waits until the compositor has passed the pointer on to the client, at
    // (x, y) of its client area and with this button held (0: none), as the
    // client's own server tells. A compositor may take a frame or more to
    // find the window under a pointer that has come in, and on a busy
    // machine a press or a move sent on before then can go astray.
    bool waitForPointer(Window client, int x, int y, unsigned held = 0,
                        milliseconds timeout = milliseconds(10000)) const;
    // The pointer moved into the output's far corner, off every window this
    // session opens. Some compositors draw the pointer into the picture.
    void parkPointer() const;
    // The compositor's own way to close a window: its key binding, Alt+F4,
    // or its command, `swaymsg kill`; headless, where no key reaches mutter,
    // the request a pager or task bar sends it (_NET_CLOSE_WINDOW).
    void closeWindow(Window client);

    // Ends the session, as the destructor does, and gives the processes its
    // compositors' process groups had as they were ended.
    std::vector<pid_t> end();

    // Sets Xft.dpi on the Xwayland's screen, merged into its resource
    // database, as a desktop session does for a scaled screen.
    void setXftDpi(int dpi) const;

  private:
    void stop();
    void endProcess();
    // The session's guard (session-guard.sh): it ends the compositors this
    // session starts, through launch(), if the test process ends first.
    void startGuard();
    void launch(const std::vector<std::string>& env, const std::vector<std::string>& args);
    std::vector<std::string> environment(const std::string& display) const;
    void startMutter(bool onX11);
    void startKWin();
    void startSway();
    void waitForXwayland(const std::string& display, const std::string& xauthority = {});
    void waitForOutput(bool onX11);
    // What the session's reporter (see reporter()) wrote, once it has.
    std::vector<std::string> reported(milliseconds timeout);
    std::filesystem::path reporter(bool stays) const;
    // The configuration of the session's D-Bus (dbus-run-session --config-file).
    std::filesystem::path busConfig() const;
    std::vector<std::string> asUser(const std::string& path, const std::vector<std::string>& args) const;

    const XServer& outer_;
    Shell shell_;
    int width_;
    int height_;
    std::filesystem::path dir_;
    std::filesystem::path runtime_;
    uid_t uid_;
    gid_t gid_;
    std::unique_ptr<Program> process_;
    std::unique_ptr<Program> guard_;
    int guardInput_ = -1; // the pipe the guard reads the compositors' process groups from
    std::vector<pid_t> ended_; // the processes of the groups endProcess() ended
    std::vector<std::string> clientEnv_;
    std::string swaySocket_;
    Display* xwayland_ = nullptr;
    Window output_ = noWindow;
};

} // namespace fvtest
