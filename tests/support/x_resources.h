// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The screen's X resources, as a desktop or xrdb sets them: the root window's
// RESOURCE_MANAGER property. Set before a program starts, it is what the
// program reads.
#pragma once

#include "x_types.h"

#include <string>

namespace fvtest {

// The property as text, as desktops write it.
void setResources(Display* dpy, const std::string& text);
// The same property holding integers instead, which no desktop writes.
void setResourcesAsIntegers(Display* dpy);

} // namespace fvtest
