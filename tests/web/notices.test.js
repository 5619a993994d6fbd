// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The site's licences, read from the site as the release's tarball unpacks:
// the page links to licences.html, which holds the project's LICENSE and the
// notice of every other project's code that the page's script and module show
// signs of. The signs are read from index.js and index.wasm on their own, so
// that a part linked in whose notice was left out fails here whatever the
// build thought it linked.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const test = require('node:test');

const site = process.env.FLAG_VIEWER_WEB_DIR;
const source = process.env.FLAG_VIEWER_SOURCE_DIR;

// Text as it reads, whatever its line breaks: Debian's copyright file wraps
// the licences' texts its own way.
function words(text) {
  return text.replace(/\s+/g, ' ').trim();
}

// A page's text, its markup taken out.
function pageText(html) {
  const entities = { amp: '&', lt: '<', gt: '>', quot: '"', '#39': "'", '#x27': "'" };
  return html.replace(/<[^>]*>/g, ' ').replace(/&(#?\w+);/g, (whole, name) => entities[name] ?? whole);
}

// Four words of the table that musl's __rem_pio2_large (from FreeBSD's, from
// Sun's) reduces angles by, as the module's data holds them.
const ipio2 = Buffer.alloc(16);
[0xa2f983, 0x6e4e44, 0x1529fc, 0x2757d1].forEach((word, i) => ipio2.writeUInt32LE(word, 4 * i));

// The code of other projects that the page can hold: where it shows, how, and
// what its notice says.
const llvm = ['Apache License', 'LLVM Exceptions'];
const parts = [
  { name: "emscripten's run-time", file: 'index.js', sign: /Aborted\(/,
    says: ['The Emscripten Authors', 'University of Illinois/NCSA Open Source License',
      'Neither the names of Mozilla, nor the names of its contributors'] },
  // GL 1.x's matrices, emulated with gl-matrix's mat4.perspective among them.
  { name: 'gl-matrix', file: 'index.js', sign: /Math\.tan\(\w+\*Math\.PI\/360\)/,
    says: ['Brandon Jones', 'without any express or implied warranty'] },
  { name: "musl's trigonometry, from Sun's", file: 'index.wasm', sign: ipio2,
    says: ['Sun Microsystems', 'Permission to use, copy, modify, and distribute this software is freely granted',
      'musl as a whole is licensed under the following standard MIT license'] },
  { name: 'libc++', file: 'index.wasm', sign: /basic_string|allocator<T>::allocate/, says: llvm },
  { name: 'libc++abi', file: 'index.wasm', sign: /St9exception|__cxxabiv1|libc\+\+abi: /, says: llvm },
];

function holds(bytes, sign) {
  return Buffer.isBuffer(sign) ? bytes.includes(sign) : sign.test(bytes.toString('latin1'));
}

test('the page links to licences.html, which holds LICENSE and the notice of each other part the page holds', () => {
  assert.ok(site && fs.existsSync(path.join(site, 'index.html')), `no page in FLAG_VIEWER_WEB_DIR (${site})`);
  const page = fs.readFileSync(path.join(site, 'index.html'), 'utf8');
  assert.match(page, /<a [^>]*href="?licences\.html"?[^>]*>\s*Licences\s*<\/a>/, 'the page has no link to its licences');
  const file = path.join(site, 'licences.html');
  assert.ok(fs.existsSync(file), 'the site has no licences.html');
  const licences = words(pageText(fs.readFileSync(file, 'utf8')));
  assert.ok(licences.includes(words(fs.readFileSync(path.join(source, 'LICENSE'), 'utf8'))),
    "licences.html does not hold the project's LICENSE");

  const found = [];
  const missing = [];
  for (const part of parts) {
    if (holds(fs.readFileSync(path.join(site, part.file)), part.sign)) {
      found.push(part.name);
      const lacking = part.says.filter((phrase) => !licences.includes(words(phrase)));
      if (lacking.length > 0) {
        missing.push(`${part.name} (in ${part.file}; its notice would say: ${lacking.join('; ')})`);
      }
    }
  }
  assert.equal(missing.length, 0, `the page holds ${found.join(', ')}, but licences.html has no notice for ${missing.join(', ')}`);
  assert.ok(!licences.includes(path.resolve(source)), "licences.html names the build's own folders");
  console.log(`the page holds ${found.join(', ')}: licences.html has the notice of each, and LICENSE`);
});
