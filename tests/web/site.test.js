// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The site as a whole: what a first visit loads, weighed gzipped, and the web
// app manifest with its icons, and as the browser reads them where its driver
// can ask (Chromium's Page.getAppManifest and Page.getInstallabilityErrors),
// which is where an installable page's faults show.
'use strict';

const assert = require('node:assert/strict');
const fs = require('node:fs');
const path = require('node:path');
const zlib = require('node:zlib');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();
const site = process.env.FLAG_VIEWER_WEB_DIR;

// At most this many bytes, gzipped as a web server would at its best (gzip -9).
const firstVisitBudget = 32 * 1024;

const manifest = JSON.parse(fs.readFileSync(path.join(site, 'manifest.webmanifest'), 'utf8'));

// A PNG file's width and height, from its header.
function pngSize(file) {
  const bytes = fs.readFileSync(file);
  assert.equal(bytes.subarray(1, 4).toString('latin1'), 'PNG', `${file} is not a PNG picture`);
  return [bytes.readUInt32BE(16), bytes.readUInt32BE(20)];
}

// A first visit, of a tab that has seen nothing before, to a server that has
// served nothing before.
viewerTest(`a first visit loads at most ${firstVisitBudget} bytes gzipped, the manifest's icons aside`, async (viewer) => {
  await viewer.workerReady();
  const icons = new Set(manifest.icons.map((icon) => `/${icon.src}`));
  // The manifest is weighed whether or not this browser fetched it.
  const names = new Set([...viewer.server.served.map((file) => file.name), '/manifest.webmanifest', '/sw.js']);
  const weights = [...names].filter((name) => !icons.has(name)).map((name) => {
    const file = path.join(viewer.site, name.endsWith('/') ? `${name}index.html` : name);
    return [name, zlib.gzipSync(fs.readFileSync(file), { level: 9 }).length];
  });
  const total = weights.reduce((sum, [, bytes]) => sum + bytes, 0);
  for (const name of ['/', '/index.js', '/index.wasm', '/page.js', '/style.css']) {
    assert.ok(names.has(name), `[${viewer.engine}] the first visit did not load ${name}`);
  }
  assert.ok(total <= firstVisitBudget, `[${viewer.engine}] ${total} bytes gzipped: ${JSON.stringify(weights)}`);
}, { firstVisit: true });

viewerTest('the manifest names the viewer, its standalone display, its colours and its icons at 192 and 512 pixels', async (viewer) => {
  assert.equal(manifest.name, 'Flag Viewer');
  assert.ok(manifest.short_name && manifest.short_name.length <= 12, 'a short name a launcher can show');
  assert.equal(manifest.display, 'standalone');
  assert.match(manifest.theme_color, /^#[0-9a-f]{6}$/i);
  for (const size of [192, 512]) {
    const icon = manifest.icons.find((i) => i.sizes === `${size}x${size}` && i.type === 'image/png');
    assert.ok(icon, `no ${size} x ${size} PNG icon`);
    assert.deepEqual(pngSize(path.join(site, icon.src)), [size, size], icon.src);
  }
  const page = await viewer.evaluate(() => ({
    manifest: document.querySelector('link[rel="manifest"]')?.getAttribute('href'),
    theme: document.querySelector('meta[name="theme-color"]')?.content,
  }));
  assert.deepEqual(page, { manifest: 'manifest.webmanifest', theme: manifest.theme_color });
});

viewerTest('the browser reads the manifest without errors, and finds nothing that keeps the page from being installed', async (viewer) => {
  await viewer.workerReady();
  const { errors, installabilityErrors } = await viewer.tab.appManifest();
  assert.deepEqual(errors, [], 'the manifest as the browser reads it');
  assert.deepEqual(installabilityErrors, [], 'what keeps the page from being installed');
}, { needs: ['appManifest'] });
