// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Pictures kept as PNG files: the icons the build draws, and screenshots of
// the web page.
#pragma once

#include "image.h"

#include <optional>
#include <string>

namespace fvtest {

// The picture in a PNG file as RGB, or nothing when it cannot be read.
std::optional<Image> readPng(const std::string& path);

} // namespace fvtest
