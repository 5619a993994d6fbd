// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page without a network: after one visit its service worker keeps the
// site, so that a reload with the site's server gone draws the flag and takes
// input, with every file of the site from the worker; and a new build
// replaces the old files at the next visit that finds the server. Each test
// is a first visit to a copy of the site of its own, which it may rebuild,
// served by a server of its own, which it takes off the network. The tests'
// probe is still served then, so the page's problems are counted offline
// too, and a file the worker did not keep is a problem that names it.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const path = require('node:path');
const { describeViewer, poll } = require('./support.js');

const viewerTest = describeViewer();
const site = process.env.FLAG_VIEWER_WEB_DIR;
const sources = process.env.FLAG_VIEWER_SOURCE_DIR;

// The site's build again, with a page that differs by a mark of its own:
// the same step of the build that completes every site writes its worker.
// The page's own files are the site's, minified already, so its minifier
// here only copies them.
function rebuild(dir, mark) {
  const page = path.join(dir, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<head>', `<head>\n<meta name="flag-viewer-build" content="${mark}">`));
  const web = path.join(sources, 'web');
  // The page's own files, as the build's worker names them beside emscripten's.
  const named = /\bfiles\s*=\s*\[([^\]]*)\]/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  const kept = named.split(',').map((f) => f.trim().slice(1, -1))
    .filter((f) => !['./', 'index.html', 'index.js', 'index.wasm'].includes(f));
  execFileSync('cmake', [`-DSITE=${dir}`, `-DSOURCES=${kept.map((f) => path.join(site, f)).join(';')}`,
    `-DWORKER=${path.join(web, 'sw.js.in')}`, '-DMINIFY=cmake;-E;copy', '-P', path.join(web, 'site.cmake')]);
}

// The page loaded again with the site's server gone.
function reloadOffline(viewer) {
  viewer.server.goOffline();
  return viewer.open();
}

const firstVisit = { firstVisit: true };

viewerTest('after one visit, a reload with the server gone draws the flag and takes input', async (viewer) => {
  await viewer.workerReady();
  await reloadOffline(viewer);
  await viewer.expectView(0, 0);
  await viewer.key('ArrowDown', 35);
  await viewer.drag('left', [150, 133], [[170, 140], [190, 133]]);
  await viewer.expectView(35, 40);
}, firstVisit);

viewerTest('a new build replaces the old files at the next visit that finds the server', async (viewer) => {
  const mark = () => viewer.evaluate(() => document.querySelector('meta[name="flag-viewer-build"]')?.content ?? null);
  await viewer.workerReady();
  rebuild(viewer.site, 'second');
  // The visit that finds the new build takes its files; once its worker is
  // in charge, the old build's files are gone.
  await viewer.open();
  const version = /\bcacheName\s*=\s*['"](flag-viewer-[0-9a-f]+)['"]/.exec(fs.readFileSync(path.join(viewer.site, 'sw.js'), 'utf8'))[1];
  const cacheNames = await poll(() => viewer.evaluate(() => caches.keys()), (names) => names.join() === version, 15000);
  assert.deepEqual(cacheNames, [version], `[${viewer.engine}] the files kept`);
  await reloadOffline(viewer);
  assert.equal(await mark(), 'second');
  await viewer.expectView(0, 0);
  await viewer.key('ArrowRight', 40);
  await viewer.key('ArrowDown', 30);
  await viewer.expectView(30, 40);
}, firstVisit);
