// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Writes one of the page's own files as the site serves it, minified: every
// byte of a first visit counts against its weight. The files in web/ keep
// their comments and layout for the reader.
//
//   node minify.js IN OUT   HTML, CSS or JavaScript, by OUT's suffix
//
// The minifiers are npm's, installed from the lock file beside this script
// into a folder that NODE_PATH names.
'use strict';

const fs = require('fs');
const path = require('path');

const minifiers = {
  // Emscripten puts its loader where the shell's {{{ SCRIPT }}} marker is,
  // which is text to the minifier and kept as it stands.
  '.html': (text) => require('html-minifier-terser').minify(text, {
    removeComments: true,
    collapseWhitespace: true,
  }),
  '.css': (text) => {
    const result = new (require('clean-css'))().minify(text);
    const problems = [...result.errors, ...result.warnings];
    if (problems.length > 0) {
      throw new Error(problems.join('\n'));
    }
    return result.styles;
  },
  // Top-level names keep theirs: the page's script hands emscripten's loader
  // its Module.
  '.js': async (text) => (await require('terser').minify(text)).code,
};

async function main() {
  if (process.argv.length !== 4) {
    throw new Error('usage: node minify.js IN OUT');
  }
  const [input, output] = process.argv.slice(2);
  const minify = minifiers[path.extname(output)];
  if (!minify) {
    throw new Error(`no minifier for ${output}`);
  }
  const text = await minify(fs.readFileSync(input, 'utf8'));
  fs.writeFileSync(output, text);
}

main().catch((error) => {
  console.error(`minify.js: ${error.message}`);
  process.exit(1);
});
