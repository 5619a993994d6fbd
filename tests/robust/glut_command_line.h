// How freeglut (3.4) treats the command line, as the tests expect it: which
// lines it refuses, with what message, and which it takes. Worked out from
// what freeglut does on a private Xvfb, kept apart from the program, which
// hands the command line to glutInit unread.
//
// Also the generator of random command lines, which never names a display the
// tests could reach other than their own private server.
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

struct GlutVerdict {
    bool accepted = true;
    // When refused, who says so first on standard error: freeglut, with its
    // "freeglut (<argv0>): " prefix before the message, or Xlib, whose report
    // of a failed X request starts with the message.
    enum class Reporter { Freeglut, Xlib } reporter = Reporter::Freeglut;
    std::string message;
    // Whether more lines may follow: the rest of Xlib's report.
    bool moreFollows = false;
};

// What freeglut makes of the arguments (argv[0] excluded), given as they will
// be passed (privateDisplay already replaced by serverName), on an Xvfb named
// serverName that has no indirect GLX.
GlutVerdict glutVerdict(const std::vector<std::string>& args, const std::string& serverName);

// Whether every word that could name a display is the private server or the
// missing one: no word of the line holds a ':' otherwise, so no display the
// user has could be reached, whatever freeglut takes as the display's name.
bool touchesOnlyPrivateDisplays(const std::vector<std::string>& args);

// Command lines from a fixed seed: GLUT's options with good and bad values,
// options without their value, long and non-ASCII strings, unknown words.
std::vector<std::vector<std::string>> generatedCommandLines(std::uint32_t seed, int count);

// A command line for a failure message: printable, long words shortened.
std::string shown(const std::vector<std::string>& args);

} // namespace fvtest
