// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include <X11/Xlib.h>
// Xlib first: the harness header declares its types without it.
#include "session_parts.h"

#include <X11/Xatom.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <pwd.h>
#include <sstream>
#include <thread>

namespace fvtest::session {

namespace fs = std::filesystem;

void waitBriefly()
{
    std::this_thread::sleep_for(milliseconds(20));
}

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

std::vector<unsigned long> cardinals(Display* dpy, Window w, const char* name, unsigned long type)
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

std::string textProperty(Display* dpy, Window w, unsigned long property)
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

} // namespace fvtest::session
