// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Command lines for the viewer's robustness tests: random ones from a fixed
// seed, which never name a display the tests could reach other than their own
// private server, and the means to write one before that server runs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace fvtest {

// Stands for the private server's name (":N", known only once it runs) in a
// command line written before the server starts. \x01 cannot come out of the
// generator, so no generated word is taken for it. (Inline, so that tables
// of other files built at start-up can use it.)
inline const std::string privateDisplay = "\x01private-display";

// A display that certainly does not exist: no server listens there, and its
// name needs no network look-up.
inline const std::string missingDisplay = ":9999";

// The command line with privateDisplay replaced by the server's real name.
std::vector<std::string> onServer(const std::vector<std::string>& args, const std::string& serverName);

// Whether every word that could name a display is the private server or the
// missing one: no word of the line holds a ':' otherwise, so no display the
// user has could be reached, whichever word GLUT takes as the display's name.
bool touchesOnlyPrivateDisplays(const std::vector<std::string>& args);

// Command lines from a fixed seed: the options GLUT documents, with good and
// bad values or none, long and non-ASCII strings, unknown words.
std::vector<std::vector<std::string>> generatedCommandLines(std::uint32_t seed, int count);

// A command line for a failure message: printable, long words shortened.
std::string shown(const std::vector<std::string>& args);

} // namespace fvtest
