// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the harness header declares its types without it.
#include "compositor.h"

#include "session_parts.h"

#include <X11/Xatom.h>
#include <algorithm>
#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace fvtest {

namespace fs = std::filesystem;
using namespace session;

namespace {

// Each compositor's name in the tests, the program it is, and the Debian
// package that has it, from their table.
struct Names {
    const char* name;
    const char* program;
    const char* package;
};

Names namesOf(Shell shell)
{
    switch (shell) {
#define FLAG_VIEWER_COMPOSITOR(name, program, package)                                                          \
    case Shell::name:                                                                                          \
        return {#name, program, package};
#include "compositors.inc"
#undef FLAG_VIEWER_COMPOSITOR
    }
    return {"?", "?", "?"};
}

} // namespace

const char* shellName(Shell shell)
{
    return namesOf(shell).name;
}

const char* programOf(Shell shell)
{
    return namesOf(shell).program;
}

const char* packageOf(Shell shell)
{
    return namesOf(shell).package;
}

Compositor::Compositor(const XServer& outer, Shell shell, int width, int height)
    : outer_(outer), shell_(shell), width_(width), height_(height), uid_(geteuid()), gid_(getegid())
{
    // Under /tmp rather than $TMPDIR: the Wayland socket's path inside must
    // fit a socket address, and the reporter's path goes unquoted into a
    // command line.
    std::string dir = "/tmp/fv-session-XXXXXX";
    if (mkdtemp(dir.data()) == nullptr) {
        throw std::runtime_error("mkdtemp failed");
    }
    dir_ = dir;
    runtime_ = dir_ / "runtime";
    fs::create_directory(runtime_);
    fs::permissions(runtime_, fs::perms::owner_all, fs::perm_options::replace);
    fs::create_directory(dir_ / "home");

    // sway will not run as root; then it and its clients run as nobody.
    if (shell_ == Shell::Sway && uid_ == 0) {
        const std::optional<User> nobody = user("nobody", 0);
        if (!nobody) {
            throw std::runtime_error("no user nobody to run sway as");
        }
        uid_ = nobody->uid;
        gid_ = nobody->gid;
        const fs::path handed[] = {dir_, runtime_, dir_ / "home"};
        const auto* const refused =
            std::find_if(std::begin(handed), std::end(handed),
                         [this](const fs::path& p) { return chown(p.c_str(), uid_, gid_) != 0; });
        if (refused != std::end(handed)) {
            throw std::runtime_error("cannot hand " + refused->string() + " to nobody");
        }
    }

    const bool onX11 = nestedOnX11(shell_);
    try {
        startGuard();
        switch (shell_) {
        case Shell::Mutter:
            startMutter(onX11);
            break;
        case Shell::KWin:
            startKWin();
            break;
        case Shell::Sway:
            startSway();
            break;
        }
        waitForOutput(onX11);
    } catch (const std::runtime_error& e) {
        const std::string said = process_ ? process_->stderrText() : "";
        stop();
        throw std::runtime_error(std::string(shellName(shell_)) + ": " + e.what() + "\n" + said);
    }
}

void Compositor::waitForOutput(bool onX11)
{
    const auto deadline = Clock::now() + startTimeout;
    for (;;) {
        if (onX11) {
            // The compositor's one output is its one window on the outer
            // server, once the output has the size asked for.
            const std::vector<Window> windows =
                viewableChildren(outer_.display(), DefaultRootWindow(outer_.display()));
            if (windows.size() == 1) {
                const Geometry g = windowGeometry(outer_.display(), windows.front());
                if (g.width == width_ && g.height == height_) {
                    output_ = windows.front();
                    return;
                }
            }
        } else {
            // Headless, the Xwayland's root spans the one virtual monitor.
            const Geometry g = windowGeometry(xwayland_, DefaultRootWindow(xwayland_));
            if (g.width == width_ && g.height == height_) {
                return;
            }
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error("no output of " + std::to_string(width_) + " x " +
                                     std::to_string(height_) +
                                     (onX11 ? " on the outer server" : " on the Xwayland"));
        }
        waitBriefly();
    }
}

Compositor::~Compositor()
{
    stop();
}

void Compositor::stop()
{
    if (xwayland_ != nullptr) {
        XCloseDisplay(xwayland_);
        xwayland_ = nullptr;
    }
    endProcess();
    std::error_code ec;
    if (!dir_.empty()) {
        fs::remove_all(dir_, ec);
        dir_.clear();
    }
    // The session has ended: nothing is left for its guard to do.
    if (guardInput_ >= 0) {
        close(guardInput_);
        guardInput_ = -1;
    }
    if (guard_) {
        guard_->waitExit(milliseconds(10000));
        guard_.reset();
    }
}

std::vector<pid_t> Compositor::end()
{
    stop();
    return ended_;
}

void Compositor::startGuard()
{
    // Its end of the pipe closes when the test process ends, or when stop()
    // closes it; no other process may hold it open.
    int fds[2];
    if (pipe2(fds, O_CLOEXEC) != 0) {
        throw std::runtime_error("pipe failed");
    }
    guard_ = std::make_unique<Program>(std::vector<std::string>{}, which("setsid"),
                                       std::vector<std::string>{"sh", FLAG_VIEWER_SESSION_GUARD, programOf(shell_),
                                                                dir_.string(), std::to_string(uid_)},
                                       std::string{}, fds[0]);
    close(fds[0]);
    guardInput_ = fds[1];
}

void Compositor::launch(const std::vector<std::string>& env, const std::vector<std::string>& args)
{
    // In a session of its own, so that Ctrl-C in the test's terminal reaches
    // the test and not the compositor: the guard ends it in order then.
    process_ = std::make_unique<Program>(env, which("setsid"), args);
    const std::string group = std::to_string(process_->pid());
    const std::string line = group + "\n";
    if (write(guardInput_, line.data(), line.size()) != static_cast<ssize_t>(line.size())) {
        throw std::runtime_error("the session's guard has gone");
    }
    std::fprintf(stderr, "fvtest: %s session in %s, process group %s\n", shellName(shell_), dir_.c_str(),
                 group.c_str());
}

void Compositor::endProcess()
{
    // The compositor leads a process group of its own, with its D-Bus, its
    // Xwayland and the session's program. It is asked to end alone, first:
    // then it ends its Xwayland and removes that server's lock files and
    // sockets from /tmp, and the D-Bus session ends after it. Told to end
    // all at once, the group's processes race, and a compositor that sees
    // its Xwayland die, or is killed on the way out, leaves those files.
    if (!process_) {
        return;
    }
    const pid_t group = process_->pid();
    const std::vector<Member> members = groupMembers(group);
    const auto self = std::find_if(members.begin(), members.end(),
                                   [this](const Member& m) { return m.name == programOf(shell_); });
    ::kill(self != members.end() ? self->pid : group, SIGTERM);
    if (!process_->waitExit(milliseconds(5000))) {
        ::kill(-group, SIGTERM);
        process_->waitExit(milliseconds(2000));
    }
    ::kill(-group, SIGKILL);
    process_.reset();
    // What a process killed here left, the session's guard removes.
    std::transform(members.begin(), members.end(), std::back_inserter(ended_), [](const Member& m) { return m.pid; });
}

std::string Compositor::log()
{
    return process_ ? process_->stderrText() : "";
}

std::vector<std::string> Compositor::environment(const std::string& display) const
{
    // A session of its own, for the compositor and its clients alike: nothing
    // read from or written to the user's configuration, cache or runtime
    // folders (Mesa keeps its shader cache under the home's).
    const fs::path home = dir_ / "home";
    return {"DISPLAY=" + display,
            "XDG_RUNTIME_DIR=" + runtime_.string(),
            "HOME=" + home.string(),
            "XDG_CONFIG_HOME=" + (home / ".config").string(),
            "XDG_DATA_HOME=" + (home / ".local/share").string(),
            "XDG_CACHE_HOME=" + (home / ".cache").string(),
            "XDG_STATE_HOME=" + (home / ".local/state").string()};
}

std::vector<std::string> Compositor::asUser(const std::string& path,
                                            const std::vector<std::string>& args) const
{
    std::vector<std::string> argv;
    if (uid_ != geteuid()) {
        argv = {which("setpriv"), "--reuid=" + std::to_string(uid_), "--regid=" + std::to_string(gid_),
                "--clear-groups", "--"};
    }
    argv.push_back(path);
    argv.insert(argv.end(), args.begin(), args.end());
    return argv;
}

fs::path Compositor::reporter(bool stays) const
{
    // Run by the compositor once its Xwayland is up, with DISPLAY (and sway's
    // SWAYSOCK) set for its clients; it writes them beside itself.
    fs::path script = dir_ / "report";
    std::ofstream out(script);
    out << "#!/bin/sh\n"
           "printf '%s\\n%s\\n' \"$DISPLAY\" \"${SWAYSOCK-}\" > \"$0.tmp\" && mv \"$0.tmp\" \"$0.out\"\n";
    if (stays) {
        // KWin's session program: KWin ends when it does.
        out << "exec sleep infinity\n";
    }
    out.close();
    fs::permissions(script, fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                                fs::perms::others_read | fs::perms::others_exec);
    if (chown(script.c_str(), uid_, gid_) != 0) {
        throw std::runtime_error("cannot hand the reporter to the compositor's user");
    }
    return script;
}

fs::path Compositor::busConfig() const
{
    // The system's session bus, but listening in the session's folder: its
    // default, a socket in /tmp, stays there when the bus is ended before it
    // can remove it, and the session's folder goes with the session.
    fs::path config = dir_ / "bus.conf";
    std::ofstream out(config);
    out << "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
           " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
           "<busconfig>\n"
           "  <type>session</type>\n"
           "  <keep_umask/>\n"
           "  <listen>unix:dir="
        << dir_.string()
        << "</listen>\n"
           "  <auth>EXTERNAL</auth>\n"
           "  <standard_session_servicedirs/>\n"
           "  <policy context=\"default\">\n"
           "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
           "    <allow eavesdrop=\"true\"/>\n"
           "    <allow own=\"*\"/>\n"
           "  </policy>\n"
           "</busconfig>\n";
    return config;
}

std::vector<std::string> Compositor::reported(milliseconds timeout)
{
    const fs::path file = dir_ / "report.out";
    const auto deadline = Clock::now() + timeout;
    while (!fs::exists(file)) {
        if (!process_->running()) {
            throw std::runtime_error("the compositor ended before its session started");
        }
        if (Clock::now() >= deadline) {
            throw std::runtime_error("the compositor's session did not start");
        }
        waitBriefly();
    }
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) {
        lines.push_back(line);
    }
    return lines;
}

void Compositor::waitForXwayland(const std::string& display, const std::string& xauthority)
{
    clientEnv_ = environment(display);
    if (!xauthority.empty()) {
        clientEnv_.push_back("XAUTHORITY=" + xauthority);
    }
    const auto deadline = Clock::now() + startTimeout;
    while ((xwayland_ = openDisplay(display, xauthority)) == nullptr) {
        if (!process_->running() || Clock::now() >= deadline) {
            throw std::runtime_error("cannot connect to the Xwayland on " + display + "; the compositor " +
                                     status(*process_));
        }
        waitBriefly();
    }
    // Clients mapped before the compositor manages the screen would get no
    // frame, focus or placement.
    while (
        cardinals(xwayland_, DefaultRootWindow(xwayland_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
        if (!process_->running() || Clock::now() >= deadline) {
            throw std::runtime_error("no window manager on the Xwayland on " + display);
        }
        waitBriefly();
    }
}

} // namespace fvtest
