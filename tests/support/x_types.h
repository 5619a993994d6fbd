// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Xlib's own types, declared without its header: Xlib's macros (None, Bool,
// Status, ...) clash with test frameworks. Key symbols come from
// <X11/keysym.h>, which defines nothing else. The reserved name is Xlib's.
#pragma once

struct _XDisplay; // NOLINT(bugprone-reserved-identifier)
using Display = _XDisplay;
using Window = unsigned long;

namespace fvtest {

// No window: what findWindow gives when none appeared in time.
constexpr Window noWindow = 0;

} // namespace fvtest
