// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the harness header declares its types without it.
#include "compositor.h"

#include <X11/Xatom.h>
#include <X11/keysym.h>
#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <fstream>
#include <iterator>
#include <optional>
#include <pwd.h>
#include <regex>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fvtest {

namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;

// A compositor and its Xwayland take a few seconds to start on a busy machine
// with two cores and no GPU.
constexpr milliseconds startTimeout{45000};

void pause()
{
    std::this_thread::sleep_for(milliseconds(20));
}

struct Member {
    pid_t pid = 0;
    std::string name; // the kernel's name for it, its program's first 15 characters
};

// The processes of a process group.
std::vector<Member> groupMembers(pid_t group)
{
    std::vector<Member> members;
    std::error_code ec;
    for (const auto& entry : fs::directory_iterator("/proc", ec)) {
        const std::string pid = entry.path().filename().string();
        if (pid.find_first_not_of("0123456789") != std::string::npos) {
            continue;
        }
        std::ifstream in(entry.path() / "stat");
        std::string stat;
        std::getline(in, stat);
        // pid (name) state ppid pgrp ...; the name may hold spaces and parentheses.
        const std::size_t open = stat.find('(');
        const std::size_t close = stat.rfind(')');
        if (open == std::string::npos || close == std::string::npos || close < open) {
            continue;
        }
        std::istringstream rest(stat.substr(close + 1));
        std::string state;
        long parent = 0;
        long pgrp = 0;
        if (rest >> state >> parent >> pgrp && pgrp == group) {
            members.push_back({static_cast<pid_t>(std::stol(pid)), stat.substr(open + 1, close - open - 1)});
        }
    }
    return members;
}

std::vector<unsigned long> cardinals(Display* dpy, Window w, const char* name, Atom type)
{
    std::vector<unsigned long> values;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, XInternAtom(dpy, name, False), 0, 1024, False, type, &actual, &format,
                           &count, &after, &data) == Success &&
        data != nullptr) {
        if (actual == type && format == 32) {
            const auto* longs = reinterpret_cast<const unsigned long*>(data);
            values.assign(longs, longs + count);
        }
        XFree(data);
    }
    return values;
}

std::string textProperty(Display* dpy, Window w, Atom property)
{
    std::string text;
    Atom actual = None;
    int format = 0;
    unsigned long count = 0;
    unsigned long after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(dpy, w, property, 0, 1 << 20, False, XA_STRING, &actual, &format, &count, &after,
                           &data) == Success &&
        data != nullptr) {
        if (actual == XA_STRING && format == 8) {
            text.assign(reinterpret_cast<const char*>(data), count);
        }
        XFree(data);
    }
    return text;
}

// XOpenDisplay with the authority file given, or the process's own when none is.
Display* openDisplay(const std::string& name, const std::string& xauthority)
{
    if (xauthority.empty()) {
        return XOpenDisplay(name.c_str());
    }
    const char* before = std::getenv("XAUTHORITY");
    const std::string kept = before != nullptr ? before : "";
    setenv("XAUTHORITY", xauthority.c_str(), 1);
    Display* dpy = XOpenDisplay(name.c_str());
    if (before != nullptr) {
        setenv("XAUTHORITY", kept.c_str(), 1);
    } else {
        unsetenv("XAUTHORITY");
    }
    return dpy;
}

// A user's entry in the password database, read the reentrant way.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
};

std::optional<User> user(const char* name, uid_t uid)
{
    passwd entry{};
    passwd* found = nullptr;
    std::vector<char> buffer(16384);
    const int error = name != nullptr ? getpwnam_r(name, &entry, buffer.data(), buffer.size(), &found)
                                      : getpwuid_r(uid, &entry, buffer.data(), buffer.size(), &found);
    if (error != 0 || found == nullptr) {
        return std::nullopt;
    }
    return User{entry.pw_uid, entry.pw_gid, entry.pw_name};
}

std::string status(Program& p)
{
    return p.running() ? "still running" : "ended";
}

// What each compositor can do differs between releases, and is decided here
// alone: whether it can still run as a window on an X server (else it runs
// headless). KWin (5.27 to 6.7, --x11-display) and sway (1.7 to 1.12, with
// wlroots' x11 backend) can. mutter could up to 48 (--nested); from 49 on it
// has only --headless with --virtual-monitor, and --devkit, whose viewer
// needs PipeWire and GTK. mutter is asked what it has, rather than its
// version told apart: its --help lists its options.
bool nestedOnX11(Shell shell)
{
    if (shell != Shell::Mutter) {
        return true;
    }
    static const bool nested = [] {
        Program help(std::vector<std::string>{}, which(programOf(Shell::Mutter)), {"--help"});
        help.waitExit(milliseconds(10000));
        return (help.stdoutText() + help.stderrText()).find("--nested") != std::string::npos;
    }();
    return nested;
}

// Each compositor's name in the tests, the program it is, and the Debian
// package that has it.
struct Names {
    const char* name;
    const char* program;
    const char* package;
};

Names namesOf(Shell shell)
{
    switch (shell) {
    case Shell::Mutter:
        return {"Mutter", "mutter", "mutter"};
    case Shell::KWin:
        return {"KWin", "kwin_wayland", "kwin-wayland"};
    case Shell::Sway:
        return {"Sway", "sway", "sway"};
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
        pause();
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
        pause();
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
        pause();
    }
    // Clients mapped before the compositor manages the screen would get no
    // frame, focus or placement.
    while (
        cardinals(xwayland_, DefaultRootWindow(xwayland_), "_NET_SUPPORTING_WM_CHECK", XA_WINDOW).empty()) {
        if (!process_->running() || Clock::now() >= deadline) {
            throw std::runtime_error("no window manager on the Xwayland on " + display);
        }
        pause();
    }
}

void Compositor::startMutter(bool onX11)
{
    std::vector<std::string> env = environment(outer_.name());
    // GSettings in memory: mutter's settings are its defaults, and none is saved.
    env.emplace_back("GSETTINGS_BACKEND=memory");
    const std::string size = std::to_string(width_) + "x" + std::to_string(height_);
    std::vector<std::string> args{"dbus-run-session", "--config-file=" + busConfig().string(), "--",
                                  programOf(Shell::Mutter)};
    if (onX11) {
        // The nested output's size.
        env.push_back("MUTTER_DEBUG_DUMMY_MODE_SPECS=" + size);
        args.insert(args.end(), {"--nested", "--wayland"});
    } else {
        args.insert(args.end(), {"--headless", "--virtual-monitor", size, "--wayland"});
    }
    launch(env, args);
    // mutter says which display its Xwayland has, and keeps that server's
    // authority file in the runtime folder.
    const std::regex said("public X11 display (:[0-9]+)");
    const auto deadline = Clock::now() + startTimeout;
    std::smatch m;
    std::string text;
    while (!std::regex_search(text = process_->stderrText(), m, said)) {
        // mutter picks its displays' numbers by their lock files, but the
        // servers' abstract sockets are shared with every X server of the
        // network namespace, also those of other chroots with a /tmp of
        // their own; mutter then gives up. Another try, once that server
        // has gone, may find the number free.
        if (!process_->running() && text.find("Failed to bind") != std::string::npos &&
            Clock::now() < deadline) {
            endProcess();
            // Its authority file would be taken for the next one's.
            for (const auto& entry : fs::directory_iterator(runtime_)) {
                if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) {
                    fs::remove(entry.path());
                }
            }
            std::this_thread::sleep_for(milliseconds(1000));
            launch(env, args);
            continue;
        }
        if (!process_->running() || Clock::now() >= deadline) {
            throw std::runtime_error("mutter named no Xwayland display; it " + status(*process_));
        }
        pause();
    }
    const std::string display = m[1];
    std::string xauthority;
    for (const auto& entry : fs::directory_iterator(runtime_)) {
        if (entry.path().filename().string().rfind(".mutter-Xwaylandauth.", 0) == 0) {
            xauthority = entry.path().string();
        }
    }
    if (xauthority.empty()) {
        throw std::runtime_error("no Xwayland authority file in " + runtime_.string());
    }
    waitForXwayland(display, xauthority);
}

void Compositor::startKWin()
{
    // Debian's kwin_wayland carries a file capability (CAP_SYS_RESOURCE),
    // and a container that may not grant it refuses to run it; a plain copy
    // runs with none.
    const fs::path kwin = dir_ / programOf(Shell::KWin);
    fs::copy_file(which(programOf(Shell::KWin)), kwin);
    const std::vector<std::string> args{"dbus-run-session",
                                        "--config-file=" + busConfig().string(),
                                        "--",
                                        kwin.string(),
                                        "--x11-display",
                                        outer_.name(),
                                        "--xwayland",
                                        "--width",
                                        std::to_string(width_),
                                        "--height",
                                        std::to_string(height_),
                                        "--exit-with-session",
                                        reporter(true).string()};
    const auto deadline = Clock::now() + startTimeout;
    std::vector<std::string> said;
    for (;;) {
        launch(environment(outer_.name()), args);
        said = reported(startTimeout);
        if (!said.empty() && !said.front().empty()) {
            break;
        }
        // As mutter's (see startMutter), KWin's display number may be held
        // by an X server of another namespace; KWin then starts its session
        // without an Xwayland. Another try may find a number free.
        if (process_->stderrText().find("X11 socket") == std::string::npos || Clock::now() >= deadline) {
            throw std::runtime_error("KWin's session has no DISPLAY");
        }
        endProcess();
        fs::remove(dir_ / "report.out");
        std::this_thread::sleep_for(milliseconds(1000));
    }
    waitForXwayland(said.front());
}

void Compositor::startSway()
{
    // One output of the test's size; X windows float, as a dialog would, so
    // that they keep the size they ask for rather than fill a tile.
    const fs::path config = dir_ / "home" / "sway.conf";
    std::ofstream out(config);
    out << "output * mode " << width_ << "x" << height_ << "\n"
        << "xwayland force\n"
           "for_window [shell=\"xwayland\"] floating enable\n"
           "exec "
        << reporter(false).string() << "\n";
    out.close();
    std::vector<std::string> env = environment(outer_.name());
    env.emplace_back("WLR_BACKENDS=x11");
    env.emplace_back("WLR_RENDERER=pixman");
    const auto deadline = Clock::now() + startTimeout;
    std::vector<std::string> said;
    for (;;) {
        launch(env, asUser(which(programOf(Shell::Sway)), {"-c", config.string()}));
        said = reported(startTimeout);
        if (said.size() == 2 && !said[0].empty() && !said[1].empty()) {
            break;
        }
        // sway tries only the display numbers 0 to 32 for its Xwayland, and
        // as another user than root's X servers it cannot clear their stale
        // lock files; it then starts without one. Another try, once the
        // servers of tests running beside this one have come and gone, may
        // find a number free.
        if (process_->stderrText().find("Failed to start Xwayland") == std::string::npos ||
            Clock::now() >= deadline) {
            throw std::runtime_error("sway's session has no DISPLAY or SWAYSOCK");
        }
        endProcess();
        fs::remove(dir_ / "report.out");
        std::this_thread::sleep_for(milliseconds(1000));
    }
    swaySocket_ = said[1];
    clientEnv_ = environment(said[0]);
    // Its Xwayland lets in only sway's own user; this test's connection is
    // let in by that user.
    if (uid_ != geteuid()) {
        const std::optional<User> me = user(nullptr, geteuid());
        if (!me) {
            throw std::runtime_error("this process's user has no name");
        }
        const std::vector<std::string> argv = asUser(which("xhost"), {"+si:localuser:" + me->name});
        Program xhost(clientEnv_, argv.front(), {argv.begin() + 1, argv.end()});
        const std::optional<int> ended = xhost.waitExit(startTimeout);
        if (!ended || !WIFEXITED(*ended) || WEXITSTATUS(*ended) != 0) {
            throw std::runtime_error("xhost could not let this test into sway's Xwayland: " +
                                     xhost.stderrText());
        }
    }
    waitForXwayland(said[0]);
}

void Compositor::requestSize(Window client, int newWidth, int newHeight) const
{
    XResizeWindow(xwayland_, client, static_cast<unsigned>(newWidth), static_cast<unsigned>(newHeight));
    XSync(xwayland_, False);
}

std::unique_ptr<Program> Compositor::start(const std::string& path,
                                           const std::vector<std::string>& args) const
{
    const std::vector<std::string> argv = asUser(path, args);
    return std::make_unique<Program>(clientEnv_, argv.front(),
                                     std::vector<std::string>(argv.begin() + 1, argv.end()));
}

Window Compositor::findClient(const std::string& title, milliseconds timeout) const
{
    const auto deadline = Clock::now() + timeout;
    do {
        for (const unsigned long w :
             cardinals(xwayland_, DefaultRootWindow(xwayland_), "_NET_CLIENT_LIST", XA_WINDOW)) {
            XWindowAttributes a;
            char* name = nullptr;
            const bool titled = XFetchName(xwayland_, w, &name) != 0 && name != nullptr && title == name;
            XFree(name);
            if (titled && XGetWindowAttributes(xwayland_, w, &a) != 0 && a.map_state == IsViewable) {
                return w;
            }
        }
        pause();
    } while (Clock::now() < deadline);
    return noWindow;
}

Frame Compositor::frame(Window client) const
{
    const std::vector<unsigned long> e = cardinals(xwayland_, client, "_NET_FRAME_EXTENTS", XA_CARDINAL);
    if (e.size() != 4) {
        return {};
    }
    return {static_cast<int>(e[0]), static_cast<int>(e[1]), static_cast<int>(e[2]), static_cast<int>(e[3])};
}

Geometry Compositor::geometry(Window client) const
{
    return windowGeometry(xwayland_, client);
}

Display* Compositor::input() const
{
    return nested() ? outer_.display() : xwayland_;
}

Image Compositor::grab(Window client) const
{
    const Geometry g = geometry(client);
    if (!nested()) {
        // The window's own pixels, as the Xwayland keeps them for the
        // compositor to show.
        return grabRect(xwayland_, client, 0, 0, g.width, g.height);
    }
    return grabRect(outer_.display(), output_, g.x, g.y, g.width, g.height);
}

void Compositor::movePointer(Window client, int x, int y) const
{
    const Geometry g = geometry(client);
    const Window output = nested() ? output_ : DefaultRootWindow(xwayland_);
    fvtest::movePointer(input(), output, g.x + x, g.y + y);
}

bool Compositor::waitForPointer(Window client, int x, int y, unsigned held, milliseconds timeout) const
{
    constexpr unsigned buttons = Button1Mask | Button2Mask | Button3Mask | Button4Mask | Button5Mask;
    const unsigned want = held == 0 ? 0 : Button1Mask << (held - 1);
    const auto deadline = Clock::now() + timeout;
    for (;;) {
        Window root = 0;
        Window child = 0;
        int rootX = 0;
        int rootY = 0;
        int winX = 0;
        int winY = 0;
        unsigned mask = 0;
        if (XQueryPointer(xwayland_, client, &root, &child, &rootX, &rootY, &winX, &winY, &mask) != 0 &&
            winX == x && winY == y && (mask & buttons) == want) {
            return true;
        }
        if (Clock::now() >= deadline) {
            return false;
        }
        pause();
    }
}

void Compositor::parkPointer() const
{
    // A little in from the corner: a pointer pushed against a screen edge
    // may set off the compositor's edge actions.
    const Window output = nested() ? output_ : DefaultRootWindow(xwayland_);
    fvtest::movePointer(input(), output, width_ - 8, height_ - 8);
}

void Compositor::closeWindow(Window client)
{
    if (shell_ == Shell::Sway) {
        const std::vector<std::string> argv =
            asUser(which("swaymsg"), {"-s", swaySocket_, "[id=" + std::to_string(client) + "] kill"});
        Program swaymsg(clientEnv_, argv.front(), {argv.begin() + 1, argv.end()});
        swaymsg.waitExit(milliseconds(10000));
        return;
    }
    if (!nested()) {
        // As a pager asks the window manager, which then asks the window.
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = client;
        e.xclient.message_type = XInternAtom(xwayland_, "_NET_CLOSE_WINDOW", False);
        e.xclient.format = 32;
        e.xclient.data.l[0] = CurrentTime;
        e.xclient.data.l[1] = 2; // from a pager
        XSendEvent(xwayland_, DefaultRootWindow(xwayland_), False,
                   SubstructureRedirectMask | SubstructureNotifyMask, &e);
        XSync(xwayland_, False);
        return;
    }
    // The keyboard goes to the outer server's window under the pointer: the
    // compositor's.
    parkPointer();
    Display* dpy = outer_.display();
    pressKey(dpy, XK_Alt_L);
    tapKey(dpy, XK_F4);
    releaseKey(dpy, XK_Alt_L);
}

void Compositor::setXftDpi(int dpi) const
{
    const Window root = DefaultRootWindow(xwayland_);
    std::istringstream kept(textProperty(xwayland_, root, XA_RESOURCE_MANAGER));
    std::string database;
    for (std::string line; std::getline(kept, line);) {
        if (line.rfind("Xft.dpi:", 0) != 0) {
            database += line + "\n";
        }
    }
    database += "Xft.dpi:\t" + std::to_string(dpi) + "\n";
    XChangeProperty(xwayland_, root, XA_RESOURCE_MANAGER, XA_STRING, 8, PropModeReplace,
                    reinterpret_cast<const unsigned char*>(database.data()),
                    static_cast<int>(database.size()));
    XSync(xwayland_, False);
}

} // namespace fvtest
