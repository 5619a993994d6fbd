// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// A private X server for a headed browser: Xvfb on a display number it picks
// itself (-displayfd), so that test files running side by side never share
// one and none ever uses the user's own display, and with a cookie of its own
// (xauth), so that only the browser it was started for can draw on it.
// Started, as every test's Xvfb, by the tests' launcher.
'use strict';

const { execFileSync, spawn } = require('node:child_process');
const crypto = require('node:crypto');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');

// Resolves to { env, close }: env is the environment for a program started
// on the server (this one's, with DISPLAY and XAUTHORITY the server's), close
// ends the server.
async function startXvfb({ width = 1280, height = 1024 } = {}) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'flag-viewer-xvfb-'));
  const authority = path.join(dir, 'Xauthority');
  // The cookie is for any display of any host (family "wild", ffff, with no
  // address and no number), since the server's number is known only once it
  // has started; written as xauth's numeric form: lengths and bytes in hex.
  const name = Buffer.from('MIT-MAGIC-COOKIE-1').toString('hex');
  const cookie = crypto.randomBytes(16).toString('hex');
  const entry = `ffff 0000  0000  ${(name.length / 2).toString(16).padStart(4, '0')} ${name} 0010 ${cookie}\n`;
  execFileSync(process.env.FLAG_VIEWER_XAUTH || 'xauth', ['-q', '-f', authority, 'nmerge', '-'],
    { input: entry, stdio: 'pipe' });

  // The tests' launcher (tests/support/xvfb.sh) starts it and ends it when
  // this process ends, however it ends: killed outright, it could not close
  // it. It says the server's number once the server is ready.
  const server = spawn('bash', [path.join(__dirname, '..', 'support', 'xvfb.sh'), '--screen', `${width}x${height}`,
    '--auth', authority], { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  server.stderr.on('data', (chunk) => {
    said += chunk;
  });
  const display = await new Promise((resolve, reject) => {
    let line = '';
    server.stdout.on('data', (chunk) => {
      line += chunk;
      if (line.includes('\n')) {
        resolve(`:${line.split(' ')[0]}`);
      }
    });
    server.on('exit', (code) => reject(new Error(`Xvfb ended (${code}) before it started: ${said}`)));
    server.on('error', reject);
  });
  // A test file that ends without closing it (a failed hook, say) does not
  // leave the server behind; the browser on it goes with it.
  const end = () => {
    server.kill();
    fs.rmSync(dir, { recursive: true, force: true });
  };
  process.on('exit', end);
  // The environment with the user's own display taken out: GTK (Firefox's
  // and WebKitGTK's) would take a Wayland display over this X one.
  const env = { ...process.env, DISPLAY: display, XAUTHORITY: authority, GDK_BACKEND: 'x11', MOZ_ENABLE_WAYLAND: '0' };
  delete env.WAYLAND_DISPLAY;
  return {
    env,
    close() {
      process.off('exit', end);
      end();
    },
  };
}

module.exports = { startXvfb };
