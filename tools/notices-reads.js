// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Preloaded into each Node process of an emcc link (tools/notices.py record):
// appends every file the process reads to $FLAG_VIEWER_NOTICES_READS, after
// the process's own script, so that the files emscripten's JavaScript
// compiler put into the page's script can be told from its other tools'.
'use strict';

const fs = require('node:fs');
const path = require('node:path');

const log = process.env.FLAG_VIEWER_NOTICES_READS;
if (log) {
  const main = path.resolve(process.argv[1] || '');
  const readFileSync = fs.readFileSync;
  fs.readFileSync = function (file, ...rest) {
    if (typeof file === 'string' || file instanceof URL) {
      fs.appendFileSync(log, `${main}\t${path.resolve(file instanceof URL ? file.pathname : file)}\n`);
    }
    return readFileSync.call(this, file, ...rest);
  };
  // ES modules (emscripten's compiler from version 4 on) see the change too.
  require('node:module').syncBuiltinESMExports();
}
