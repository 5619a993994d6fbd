// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "command_lines.h"

#include <algorithm>
#include <cstdio>
#include <random>

namespace fvtest {

// Replaces only words equal to the placeholder, wherever they stand and however often. It works on
// a copy, so the caller can put the same line on a second server.
std::vector<std::string> onServer(const std::vector<std::string>& args, const std::string& serverName)
{
    std::vector<std::string> out = args;
    for (auto& a : out) {
        if (a == privateDisplay) {
            a = serverName;
        }
    }
    return out;
}

bool touchesOnlyPrivateDisplays(const std::vector<std::string>& args)
{
    // A ':' anywhere in a word is enough to refuse it: ":9999" passes as missingDisplay, while
    // ":0" and "host:0" fail. An empty line passes.
    return std::all_of(args.begin(), args.end(), [](const std::string& a) {
        return a.find(':') == std::string::npos || a == privateDisplay || a == missingDisplay;
    });
}

namespace {

// Every draw comes from the one engine random_, so a line depends on all draws made before it.
// Adding, removing or reordering a draw, or changing the length of a list, changes the later lines
// for the same seed.
class Generator {
  public:
    explicit Generator(std::uint32_t seed) : random_(seed)
    {
    }

    std::vector<std::string> commandLine()
    {
        std::vector<std::string> args;
        // 0 to 7 rounds of one or two words each, so a line has at most 14 words and may have
        // none.
        const int words = below(8);
        for (int i = 0; i < words; ++i) {
            switch (below(10)) {
            case 0:
            case 1:
                args.push_back("-geometry");
                args.push_back(geometry());
                break;
            case 2:
                args.push_back("-display");
                args.push_back(display());
                break;
            case 3:
            case 4:
            case 5:
                // The option goes in alone: a -display or -geometry drawn here is followed by
                // whatever the next round adds, or by nothing at the end of the line.
                args.push_back(
                    pick({"-display", "-geometry", "-direct", "-indirect", "-iconic", "-gldebug", "-sync"}));
                break;
            default:
                args.push_back(unknownWord());
                break;
            }
        }
        return args;
    }

  private:
    // Uniform over 0 to n - 1. n must be at least 1, so pick needs a list that is not empty.
    int below(int n)
    {
        return std::uniform_int_distribution<int>(0, n - 1)(random_);
    }

    std::string pick(const std::vector<std::string>& from)
    {
        return from[static_cast<std::size_t>(below(static_cast<int>(from.size())))];
    }

    std::string geometry()
    {
        switch (below(3)) {
        case 0: // well-formed X geometries
            return pick({"640x480+7+9", "10x10", "+10+20", "-0-0", "1x1", "4096x4096-5000-5000",
                         "300x266+100+100", "=200x200", "0x0"});
        case 1: // malformed ones
            return pick({"garbage", "x", "-1x-1", "99999999999x99999999999", "+-+-", "10x", "x10", "++10",
                         "10x10+", "", " "});
        default:
            return text();
        }
    }

    std::string display()
    {
        switch (below(4)) {
        case 0:
            return privateDisplay;
        case 1:
            return "";
        case 2:
            return missingDisplay;
        default:
            return text();
        }
    }

    std::string unknownWord()
    {
        if (below(2) == 0) {
            return pick({"--help", "-h", "-", "--", "-geometryx", "-DISPLAY", "-disp", "-Sync", "flag.png",
                         "-x", "42", "--verbose", "-display=", "-geometry=10x10", "", " ", "\t",
                         "-gldebug -sync"});
        }
        return text();
    }

    // A string of any length up to the kernel's limit for one argument, of
    // ASCII, UTF-8 and bytes that are not UTF-8; never a ':' (which could
    // make it a display's name) and never a '/' (which could make it a path).
    std::string text()
    {
        // No piece may hold a zero byte, which would end the argument early, or \x01, which is
        // kept for the placeholder.
        static const std::vector<std::string> pieces{"a",
                                                     "Z",
                                                     "0",
                                                     "9",
                                                     "-",
                                                     "+",
                                                     "x",
                                                     "=",
                                                     " ",
                                                     "%s",
                                                     "%n",
                                                     "\\",
                                                     "\"",
                                                     "'",
                                                     "$HOME",
                                                     "*",
                                                     "\t",
                                                     "\n",
                                                     "\x7f",
                                                     "\x1b[31m",
                                                     "\xd1\x84\xd0\xbb\xd0\xb0\xd0\xb3",
                                                     "\xe6\x97\x97",
                                                     "\xf0\x9f\x8f\xb3\xef\xb8\x8f",
                                                     "e\xcc\x81",
                                                     "\xff\xfe",
                                                     "\xc0\x80",
                                                     "\xed\xa0\x80",
                                                     "\xe2\x80\xae"};
        std::size_t length = 0;
        switch (below(4)) {
        case 0:
            length = 1000 + static_cast<std::size_t>(below(10000));
            break;
        case 1:
            length = 100000 + static_cast<std::size_t>(below(30000)); // under MAX_ARG_STRLEN, 128 KiB
            break;
        default:
            length = 1 + static_cast<std::size_t>(below(24));
            break;
        }
        std::string s;
        // Whole pieces are added, so the result can pass length by up to 7 bytes, the longest
        // piece having 8. At most that gives 129999 + 7 = 130006 bytes, still below 131072.
        while (s.size() < length) {
            s += pieces[static_cast<std::size_t>(below(static_cast<int>(pieces.size())))];
        }
        return s;
    }

    std::mt19937 random_;
};

} // namespace

std::vector<std::vector<std::string>> generatedCommandLines(std::uint32_t seed, int count)
{
    Generator g(seed);
    std::vector<std::vector<std::string>> lines;
    // A negative count would turn into a huge size in the cast; held at 0, it gives an empty
    // result.
    lines.reserve(static_cast<std::size_t>(std::max(count, 0)));
    for (int i = 0; i < count; ++i) {
        lines.push_back(g.commandLine());
    }
    return lines;
}

std::string shown(const std::vector<std::string>& args)
{
    std::string out = "{";
    for (std::size_t i = 0; i < args.size(); ++i) {
        out += i == 0 ? "\"" : ", \"";
        const std::string& a = args[i] == privateDisplay ? std::string("<private display>") : args[i];
        for (std::size_t j = 0; j < a.size() && j < 60; ++j) {
            // Unsigned, so that byte 0xff prints as \xff and not as a sign-extended negative
            // number.
            const auto c = static_cast<unsigned char>(a[j]);
            if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\') {
                out += static_cast<char>(c);
            } else {
                char hex[8];
                std::snprintf(hex, sizeof hex, "\\x%02x", c);
                out += hex;
            }
        }
        // The count is of the word's own bytes, not of the escaped text: a word of 60 bytes is
        // shown whole, one of 61 loses its last byte and gets the note.
        if (a.size() > 60) {
            out += "... (" + std::to_string(a.size()) + " bytes)";
        }
        out += "\"";
    }
    return out + "}";
}

} // namespace fvtest
