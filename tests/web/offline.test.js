// The page without a network: after one visit its service worker keeps the
// site, so that a reload with the server gone draws the flag and takes
// input; and a new build replaces the old files at the next visit that finds
// the server. Each test has a server of its own, to stop, serving a copy of
// the site that it may rebuild.
'use strict';

const assert = require('node:assert/strict');
const { execFileSync } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { setTimeout: sleep } = require('node:timers/promises');
const { engine, launch, loadPage, serve } = require('./support.js');

const site = process.env.FLAG_VIEWER_WEB_DIR;
const sources = process.env.FLAG_VIEWER_SOURCE_DIR;

let browser;
before(async () => {
  browser = await launch(engine);
});
after(() => browser?.close());

// A copy of the site in a folder of the test's own.
function copyOfSite() {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'flag-viewer-site-'));
  fs.cpSync(site, dir, { recursive: true });
  return dir;
}

// The site's build again, with a page that differs by a mark of its own:
// the same step of the build that completes every site writes its worker.
function rebuild(dir, mark) {
  const page = path.join(dir, 'index.html');
  fs.writeFileSync(page, fs.readFileSync(page, 'utf8').replace('<head>', `<head>\n<meta name="flag-viewer-build" content="${mark}">`));
  const web = path.join(sources, 'web');
  // The page's own files, as the build's worker names them beside emscripten's.
  const named = /var files = \[([^\]]*)\]/.exec(fs.readFileSync(path.join(site, 'sw.js'), 'utf8'))[1];
  const kept = named.split(',').map((f) => f.trim().slice(1, -1))
    .filter((f) => !['./', 'index.html', 'index.js', 'index.wasm'].includes(f));
  execFileSync('cmake', [`-DSITE=${dir}`, `-DSOURCES=${kept.map((f) => path.join(site, f)).join(';')}`,
    `-DWORKER=${path.join(web, 'sw.js.in')}`, '-P', path.join(web, 'site.cmake')]);
}

// Waits until the page's service worker has kept the site and controls the page.
async function kept(viewer) {
  await viewer.evaluate(() => navigator.serviceWorker.ready.then(() => true));
  await viewer.waitFor(() => navigator.serviceWorker.controller !== null);
}

// The page loaded again with no server: only the tests' probe, which is not
// the site's, is missing.
async function reloadOffline(viewer) {
  await viewer.tab.goto(`${viewer.server.origin}/`);
  viewer.box = await viewer.evaluate(() => {
    const r = document.querySelector('canvas').getBoundingClientRect();
    return { x: r.left, y: r.top };
  });
}

async function problemsBesidesProbe(viewer) {
  const problems = await viewer.evaluate(() => [...(window.flagViewerProblems || [])]);
  return [...problems, ...viewer.tab.problems].filter((p) => !/__flag-viewer-test__|ERR_CONNECTION_REFUSED|NetworkError|Failed to load resource/.test(p));
}

test(`[${engine}] after one visit, a reload with the server gone draws the flag and takes input`, async () => {
  const dir = copyOfSite();
  const server = await serve(dir);
  const viewer = await loadPage(browser, server, { isolated: true });
  try {
    await viewer.expectView(0, 0);
    await kept(viewer);
    await server.close();
    await reloadOffline(viewer);
    await viewer.expectView(0, 0);
    await viewer.key('ArrowDown', 35);
    await viewer.drag('left', [150, 133], [[170, 140], [190, 133]]);
    await viewer.expectView(35, 40);
    assert.deepEqual(await problemsBesidesProbe(viewer), [], `[${engine}] the page had problems`);
  } finally {
    await viewer.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});

test(`[${engine}] a new build replaces the old files at the next visit that finds the server`, async () => {
  const dir = copyOfSite();
  const server = await serve(dir);
  const viewer = await loadPage(browser, server, { isolated: true });
  const mark = () => viewer.evaluate(() => document.querySelector('meta[name="flag-viewer-build"]')?.content ?? null);
  try {
    await kept(viewer);
    rebuild(dir, 'second');
    // The visit that finds the new build takes its files; once its worker is
    // in charge, the old build's files are gone.
    await viewer.open();
    const version = /cacheName = '(flag-viewer-[0-9a-f]+)'/.exec(fs.readFileSync(path.join(dir, 'sw.js'), 'utf8'))[1];
    const cacheNames = () => viewer.evaluate(() => caches.keys());
    const deadline = Date.now() + 15000;
    while (JSON.stringify(await cacheNames()) !== JSON.stringify([version]) && Date.now() < deadline) {
      await sleep(50);
    }
    assert.deepEqual(await cacheNames(), [version], `[${engine}] the files kept`);
    await server.close();
    await reloadOffline(viewer);
    assert.equal(await mark(), 'second');
    await viewer.expectView(0, 0);
    await viewer.key('ArrowRight', 40);
    await viewer.key('ArrowDown', 30);
    await viewer.expectView(30, 40);
    assert.deepEqual(await problemsBesidesProbe(viewer), [], `[${engine}] the page had problems`);
  } finally {
    await viewer.close();
    fs.rmSync(dir, { recursive: true, force: true });
  }
});
