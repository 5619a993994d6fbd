// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// What the compositor's session (compositor.cpp, compositor_start.cpp,
// compositor_clients.cpp) shares between its parts: its waits, the X
// properties it reads, and the processes and users it runs.
#pragma once

#include "compositor.h"

#include <optional>
#include <string>
#include <sys/types.h>
#include <vector>

namespace fvtest::session {

// A compositor and its Xwayland take a few seconds to start on a busy machine
// with two cores and no GPU.
constexpr milliseconds startTimeout{45000};

// The pause between two looks of the session's polls.
void waitBriefly();

// "still running" or "ended", for what a message says of a program.
std::string status(Program& p);

// Whether the compositor can run as a window on an X server, else it runs
// headless (compositor_start.cpp).
bool nestedOnX11(Shell shell);

struct Member {
    pid_t pid = 0;
    std::string name; // the kernel's name for it, its program's first 15 characters
};

// The processes of a process group.
std::vector<Member> groupMembers(pid_t group);

// A user's entry in the password database, read the reentrant way: by name,
// or by uid when name is null.
struct User {
    uid_t uid = 0;
    gid_t gid = 0;
    std::string name;
};
std::optional<User> user(const char* name, uid_t uid);

// A window's property of 32-bit values of the given type (an Atom), by name;
// none when it has no such property.
std::vector<unsigned long> cardinals(Display* dpy, Window w, const char* name, unsigned long type);
// A window's property of text (an Atom); "" when it has none.
std::string textProperty(Display* dpy, Window w, unsigned long property);

// XOpenDisplay with the authority file given, or the process's own when none is.
Display* openDisplay(const std::string& name, const std::string& xauthority);

} // namespace fvtest::session
