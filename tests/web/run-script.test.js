// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// ./run.sh --web, with no display: it builds the page and serves it on the
// loopback at the address it prints, with the types a browser needs.
'use strict';

const assert = require('node:assert/strict');
const { spawn } = require('node:child_process');
const path = require('node:path');
const { test } = require('node:test');

test('./run.sh --web serves the page on 127.0.0.1 without a display', async () => {
  const env = { ...process.env };
  delete env.DISPLAY;
  delete env.WAYLAND_DISPLAY;
  const run = spawn(path.join(process.env.FLAG_VIEWER_SOURCE_DIR, 'run.sh'), ['--web'],
    { env, stdio: ['ignore', 'pipe', 'pipe'] });
  try {
    let said = '';
    const origin = await new Promise((resolve, reject) => {
      const hear = (chunk) => {
        said += chunk;
        const address = /(http:\/\/127\.0\.0\.1:\d+)\//.exec(said);
        if (address) {
          resolve(address[1]);
        }
      };
      run.stdout.on('data', hear);
      run.stderr.on('data', hear);
      run.on('exit', (code) => reject(new Error(`run.sh ended (${code}) before serving: ${said}`)));
    });
    const files = [
      ['/', 'text/html'],
      ['/index.js', 'text/javascript'],
      ['/index.wasm', 'application/wasm'],
    ];
    for (const [file, type] of files) {
      const response = await fetch(`${origin}${file}`);
      assert.equal(response.status, 200, file);
      assert.equal(response.headers.get('content-type').split(';')[0], type, file);
      assert.ok((await response.arrayBuffer()).byteLength > 0, file);
    }
  } finally {
    run.kill();
  }
});
