#!/usr/bin/env bash
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Installs the build into a staging folder laid out as under /usr, the way the
# package installs it: stage.sh BUILD STAGE
# shellcheck source=tests/lib.sh
. "$(dirname "$0")/../lib.sh"
build=$1 stage=$2

rm -rf "$stage"
DESTDIR=$stage cmake --install "$build" --prefix /usr
