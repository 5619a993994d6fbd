// The web tests' harness: the page served on the loopback by Python's own
// static server, a fresh headless Chromium (Debian's) per test file driven
// through puppeteer-core, input only through the browser's trusted input
// (CDP Input.dispatch*), and pictures of the canvas judged by
// flag-viewer-judge, the same geometric account of the flag that judges the
// desktop window.
//
// The environment names what to test: FLAG_VIEWER_WEB_DIR (the page's folder),
// FLAG_VIEWER_JUDGE (the judge) and FLAG_VIEWER_CHROMIUM (the browser).
'use strict';

const assert = require('node:assert/strict');
const { spawn, execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, before, test } = require('node:test');
const { setTimeout: sleep } = require('node:timers/promises');
const puppeteer = require('puppeteer-core');

const site = process.env.FLAG_VIEWER_WEB_DIR;
const judgeProgram = process.env.FLAG_VIEWER_JUDGE;
const chromium = process.env.FLAG_VIEWER_CHROMIUM || '/usr/bin/chromium';

const width = 300;
const height = 266;
const pictureTimeout = 10000;

// Serves dir on a free port of 127.0.0.1; resolves to the server's origin.
function serve(dir) {
  const server = spawn('python3', ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
    { stdio: ['ignore', 'pipe', 'ignore'] });
  return new Promise((resolve, reject) => {
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const address = /\((http:\/\/127\.0\.0\.1:\d+)\/\)/.exec(said);
      if (address) {
        resolve({ origin: address[1], close: () => server.kill() });
      }
    });
    server.on('exit', (code) => reject(new Error(`the page's server ended (${code}): ${said}`)));
  });
}

async function launch() {
  const profile = fs.mkdtempSync(path.join(os.tmpdir(), 'flag-viewer-chromium-'));
  const args = [
    // WebGL in software, the same on every machine.
    '--use-angle=swiftshader',
    '--enable-unsafe-swiftshader',
    // Nothing of the browser's own on the network, and no first-run screens.
    '--disable-background-networking',
    '--disable-component-update',
    '--disable-sync',
    '--no-first-run',
  ];
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width: 800, height: 600, deviceScaleFactor: 1 },
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Counts, in the page, the animation-frame callbacks run and the frames drawn
// (each frame starts with glClear, which is WebGL's clear), without changing
// what either does; and notes when the callback that drew the first frame
// ended, in ms from the start of the page's navigation.
function countFrames() {
  const counts = { animationFrames: 0, frames: 0, firstFrameAt: null };
  window.flagViewerCounts = counts;
  const request = window.requestAnimationFrame.bind(window);
  window.requestAnimationFrame = (callback) => request((time) => {
    counts.animationFrames += 1;
    callback(time);
    if (counts.frames > 0 && counts.firstFrameAt === null) {
      counts.firstFrameAt = performance.now();
    }
  });
  for (const context of [WebGLRenderingContext, WebGL2RenderingContext]) {
    const clear = context.prototype.clear;
    context.prototype.clear = function (mask) {
      counts.frames += 1;
      return clear.call(this, mask);
    };
  }
}

// Loads the page at origin with its frames counted (countFrames); resolves to
// the canvas's box in the page, for pictures of it.
async function loadPage(page, origin) {
  await page.evaluateOnNewDocument(countFrames);
  await page.goto(`${origin}/`);
  return page.$eval('canvas', (canvas) => {
    const r = canvas.getBoundingClientRect();
    return { x: r.left + window.scrollX, y: r.top + window.scrollY, width: r.width, height: r.height };
  });
}

// Waits until the page has drawn its first frame; resolves to its counts.
async function firstFrameDrawn(page, timeout = 30000) {
  await page.waitForFunction(() => window.flagViewerCounts.firstFrameAt !== null, { timeout });
  return page.evaluate(() => ({ ...window.flagViewerCounts }));
}

// One loaded page of the viewer, with what went wrong on it.
class Viewer {
  constructor(page, origin) {
    this.page = page;
    this.origin = origin;
    this.problems = [];
    page.on('console', (message) => {
      if (message.type() === 'error' || message.type() === 'warn' || message.type() === 'warning') {
        this.problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => this.problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => this.problems.push(`request failed: ${request.url()}`));
    page.on('request', (request) => {
      if (!request.url().startsWith(`${origin}/`) && !request.url().startsWith('data:')) {
        this.problems.push(`fetched from elsewhere: ${request.url()}`);
      }
    });
    page.on('response', (response) => {
      if (response.status() >= 400) {
        this.problems.push(`HTTP ${response.status()}: ${response.url()}`);
      }
    });
  }

  async open() {
    this.box = await loadPage(this.page, this.origin);
  }

  // A point of the canvas (window pixels, as GLUT reports them) in the page.
  at(x, y) {
    return { x: this.box.x + x, y: this.box.y + y };
  }

  async moveTo(x, y) {
    const p = this.at(x, y);
    await this.page.mouse.move(p.x, p.y);
  }

  async press(button) {
    await this.page.mouse.down({ button });
  }

  async release(button) {
    await this.page.mouse.up({ button });
  }

  // Presses button at from, moves through each point of route, releases.
  async drag(button, from, route) {
    await this.moveTo(from[0], from[1]);
    await this.press(button);
    for (const [x, y] of route) {
      await this.moveTo(x, y);
    }
    await this.release(button);
  }

  async key(name, times = 1) {
    for (let i = 0; i < times; i += 1) {
      await this.page.keyboard.press(name);
    }
  }

  counts() {
    return this.page.evaluate(() => ({ ...window.flagViewerCounts }));
  }

  picture() {
    return this.page.screenshot({ clip: this.box, type: 'png', captureBeyondViewport: false });
  }

  // Turns the flag from face-on with the arrow keys, and waits for the view.
  async turnTo(angToX, angToY) {
    await this.key(angToX < 0 ? 'ArrowUp' : 'ArrowDown', Math.abs(angToX));
    await this.key(angToY < 0 ? 'ArrowLeft' : 'ArrowRight', Math.abs(angToY));
    await this.expectView(angToX, angToY);
  }

  // Waits until the canvas shows view; fails with the judge's report of the
  // last picture when it does not in time.
  //
  // At 300 x 266 a degree moves the flag's edges by about a pixel at most, and
  // pixels that near an edge are not judged, so a picture does not tell
  // neighbouring angles apart. With both angles some 30 to 60 degrees from
  // face-on (or from edge-on), any view two degrees or more off on either axis
  // differs in a hundred judged pixels or so: there a picture pins the angles
  // to within a degree, and the tests that count degrees turn the flag there.
  async expectView(angToX, angToY, timeout = pictureTimeout) {
    const deadline = Date.now() + timeout;
    let verdict;
    do {
      verdict = await judge(await this.picture(), { angToX, angToY });
      if (verdict.ok) {
        return;
      }
      await sleep(20);
    } while (Date.now() < deadline);
    assert.fail(`the canvas never showed angToX ${angToX}, angToY ${angToY}: ${verdict.report}`);
  }

  // After input that must change nothing: a frame is drawn, and it shows view.
  async expectRedrawOf(angToX, angToY, framesBefore) {
    const deadline = Date.now() + pictureTimeout;
    while ((await this.counts()).frames <= framesBefore && Date.now() < deadline) {
      await sleep(20);
    }
    assert.ok((await this.counts()).frames > framesBefore, 'no frame was drawn');
    const verdict = await judge(await this.picture(), { angToX, angToY });
    assert.ok(verdict.ok, verdict.report);
  }
}

let pictures = 0;
const pictureDir = fs.mkdtempSync(path.join(os.tmpdir(), 'flag-viewer-pictures-'));
process.on('exit', () => fs.rmSync(pictureDir, { recursive: true, force: true }));

// Asks flag-viewer-judge whether a PNG picture of the canvas shows a view
// (of the benchmarks' one-quad baseline, with quad).
function judge(png, { angToX, angToY }, { quad = false } = {}) {
  pictures += 1;
  const file = path.join(pictureDir, `picture-${pictures}.png`);
  fs.writeFileSync(file, png);
  const args = [...(quad ? ['--quad'] : []), file, ...[width, height, angToX, angToY].map(String)];
  return new Promise((resolve, reject) => {
    execFile(judgeProgram, args, (error, stdout, stderr) => {
      fs.rmSync(file, { force: true });
      if (error && error.code !== 1) {
        reject(new Error(`${judgeProgram} failed: ${stderr}`));
      } else {
        resolve({ ok: !error, report: stdout.trim() });
      }
    });
  });
}

// Declares the file's tests. Each runs on a fresh page of the viewer, started
// anew and showing its first frame, in one browser and one server per file;
// any console error or warning, page error or failed or foreign request on
// the page fails the test it happens in.
function describeViewer() {
  let server;
  let chrome;
  before(async () => {
    assert.ok(site && fs.existsSync(path.join(site, 'index.html')), `no page in FLAG_VIEWER_WEB_DIR (${site})`);
    assert.ok(judgeProgram, 'FLAG_VIEWER_JUDGE names no judge');
    server = await serve(site);
    chrome = await launch();
  });
  after(async () => {
    await chrome?.close();
    server?.close();
  });

  return function viewerTest(name, body) {
    test(name, async () => {
      const page = await chrome.browser.newPage();
      const viewer = new Viewer(page, server.origin);
      try {
        await viewer.open();
        await viewer.expectView(0, 0);
        await body(viewer, chrome.browser);
        assert.deepEqual(viewer.problems, []);
      } finally {
        await page.close();
      }
    });
  };
}

module.exports = { describeViewer, firstFrameDrawn, judge, launch, loadPage, serve, width, height };
