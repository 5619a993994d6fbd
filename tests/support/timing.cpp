// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

#include "timing.h"

#include <cstdlib>
#include <stdexcept>
#include <string>
#include <thread>

namespace fvtest {

milliseconds patience(milliseconds wait)
{
    static const long scale = [] {
        const char* text = std::getenv("FLAG_VIEWER_TEST_TIME_SCALE");
        if (text == nullptr || *text == '\0') {
            return 1L;
        }
        char* end = nullptr;
        const long value = std::strtol(text, &end, 10);
        if (*end != '\0' || value < 1 || value > 100) {
            throw std::invalid_argument(std::string("FLAG_VIEWER_TEST_TIME_SCALE is not a whole number from 1 to 100: ") +
                                        text);
        }
        return value;
    }();
    return wait * scale;
}

void pollPause()
{
    std::this_thread::sleep_for(milliseconds(5));
}

} // namespace fvtest
