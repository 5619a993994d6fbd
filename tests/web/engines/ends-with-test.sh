#!/bin/sh
# SPDX-FileCopyrightText: The flag-viewer authors
# SPDX-License-Identifier: MIT

# Runs the browser named in $FLAG_VIEWER_ENDS_WITH_TEST with these arguments,
# sent SIGTERM when the test process that started it ends, however it ends.
# Puppeteer starts a browser in a process group of its own, which neither
# Ctrl-C nor the end of the test's group reaches: a headless one, on no X
# server of the test's, would be left running by a test killed outright.
exec setpriv --pdeathsig TERM "$FLAG_VIEWER_ENDS_WITH_TEST" "$@"
