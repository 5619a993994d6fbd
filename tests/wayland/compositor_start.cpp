// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// How each compositor is started, and what each can do.

#include <X11/Xlib.h>
// Xlib first: the harness header declares its types without it.
#include "compositor.h"

#include "session_parts.h"

#include <fstream>
#include <regex>
#include <stdexcept>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fvtest {

namespace fs = std::filesystem;
using namespace session;

namespace session {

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

} // namespace session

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
        waitBriefly();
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

} // namespace fvtest
