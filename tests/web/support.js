// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The web tests' harness: the page served on the loopback by the tests' own
// server (server.js, which gives the page the probe that counts its frames
// and keeps its problems), a fresh browser per test file, input only through
// the browser's trusted input, and pictures of the canvas judged by
// flag-viewer-judge, the same geometric account of the flag that judges the
// desktop window.
//
// One engine-neutral viewer, driven in whichever browser engine
// FLAG_VIEWER_WEB_ENGINE names (engines/*.js): chromium (headless, CDP),
// firefox (on its own Xvfb, WebDriver BiDi) or webkit (WebKitGTK's
// MiniBrowser on its own Xvfb, W3C WebDriver).
//
// The environment names what to test: FLAG_VIEWER_WEB_DIR (the page's folder),
// FLAG_VIEWER_JUDGE (the judge), FLAG_VIEWER_WEB_ENGINE, and the browsers'
// programs (FLAG_VIEWER_CHROMIUM, FLAG_VIEWER_FIREFOX, FLAG_VIEWER_WEBKIT_DRIVER,
// FLAG_VIEWER_MINIBROWSER) when not where Debian puts them.
'use strict';

const assert = require('node:assert/strict');
const { execFile } = require('node:child_process');
const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const { after, test } = require('node:test');
const { setTimeout: sleep } = require('node:timers/promises');
const { serve, serveFraming } = require('./server.js');

const site = process.env.FLAG_VIEWER_WEB_DIR;
const judgeProgram = process.env.FLAG_VIEWER_JUDGE;
const engines = ['chromium', 'firefox', 'webkit'];
const engine = process.env.FLAG_VIEWER_WEB_ENGINE || 'chromium';

// The canvas's size in CSS pixels.
const width = 300;
const height = 266;
const pictureTimeout = 10000;

// What a test may need of a browser and its driver beyond loading the page,
// a picture of it, a mouse and a keyboard. Each engine (engines/*.js) says of
// each whether it can, or why not; a test that needs what its engine cannot
// do is skipped, with that reason.
const capabilityNames = {
  touch: 'send touches',
  deviceScale: 'set a device scale',
  autoRepeat: 'send a held key\'s auto-repeat',
  elementPictures: 'picture an element rather than the whole page',
  scriptBehind: 'run script in a tab behind another',
  phoneEmulation: 'emulate a phone',
  touchCancel: 'cancel a touch',
  appManifest: 'read the page\'s manifest as the browser does',
  narrowViewport: 'make its viewport narrower than 450 CSS pixels',
  escapeFullScreen: 'leave full screen by Escape',
};

function engineModule(name) {
  if (!engines.includes(name)) {
    throw new Error(`no such browser engine: ${name} (one of ${engines.join(', ')})`);
  }
  const module = require(`./engines/${name}.js`);
  const undeclared = Object.keys(capabilityNames).filter((c) => !Object.hasOwn(module.capabilities, c));
  if (undeclared.length > 0) {
    throw new Error(`engines/${name}.js does not say whether it can ${undeclared.map((c) => capabilityNames[c]).join(', ')}`);
  }
  return module;
}

// Why the engine cannot do what a test needs (capability names), or null when
// it can do it all.
function lacking(name, needs) {
  const { capabilities } = engineModule(name);
  const missing = needs.filter((c) => {
    if (!Object.hasOwn(capabilityNames, c)) {
      throw new Error(`no such capability: ${c}`);
    }
    return capabilities[c] !== true;
  });
  return missing.length > 0 ? missing.map((c) => `cannot ${capabilityNames[c]}: ${capabilities[c]}`).join('; ') : null;
}

// Starts a browser of the engine; resolves to { engine, can, newTab, close },
// can(capability) telling whether it can do that.
async function launch(name = engine, options = {}) {
  const module = engineModule(name);
  // Only the browsers Debian installed: nothing may fetch one of its own.
  process.env.PUPPETEER_SKIP_DOWNLOAD = 'true';
  process.env.SE_OFFLINE = 'true';
  const browser = await module.launch(options);
  browser.can = (capability) => lacking(name, [capability]) === null;
  return browser;
}

// Reads read() every 20 ms until done(value), or until timeout ms have passed;
// resolves to the last value read, done or not, for the caller to judge.
async function poll(read, done, timeout = pictureTimeout) {
  const deadline = Date.now() + timeout;
  let value = await read();
  while (!done(value) && Date.now() < deadline) {
    await sleep(20);
    value = await read();
  }
  return value;
}

// The canvas's box in the page (CSS pixels of the viewport), its drawing
// buffer's size and the page's device pixel ratio.
function canvasBox() {
  const canvas = document.querySelector('canvas');
  const r = canvas.getBoundingClientRect();
  return {
    x: r.left, y: r.top, width: r.width, height: r.height,
    buffer: [canvas.width, canvas.height], ratio: window.devicePixelRatio,
  };
}

// One loaded page of the viewer in a tab of browser, with what went wrong on
// it: the probe's, the servers', and whatever the browser itself reports. With
// framing (server.js serveFraming), the page is in the frame of that page of
// another origin, which fills the tab, and the viewer's script runs there.
class Viewer {
  constructor(browser, tab, server, framing = null) {
    this.browser = browser;
    this.engine = browser.engine;
    this.tab = tab;
    this.server = server;
    this.framing = framing;
    this.others = [];
    tab.watch(server.origin, ...(framing ? [framing.origin] : []));
  }

  // Whether the browser can do what a test may need (capabilityNames).
  can(capability) {
    return this.browser.can(capability);
  }

  // Loads the page, its frames counted and its problems kept by the probe;
  // a page loaded before in the tab, whose probe goes with it, is judged
  // first (expectNoProblems).
  async open() {
    if (this.box) {
      await this.expectNoProblems();
    }
    if (this.framing) {
      await this.tab.goto(`${this.framing.origin}/`);
      await this.tab.enterFrame();
    } else {
      await this.tab.goto(`${this.server.origin}/`);
    }
    const probed = await this.evaluate(() => typeof window.flagViewerCounts === 'object');
    assert.ok(probed, 'the page runs without the tests\' probe');
    this.box = await this.canvas();
  }

  // Runs fn in the page with args (each one JSON); resolves to what it returns.
  evaluate(fn, ...args) {
    return this.tab.evaluate(fn, ...args);
  }

  // Reads read() as poll does, until done(value) or until the page has a
  // problem; fails at once with the problems, and resolves to the last value.
  async pollPage(read, done, timeout, waitingFor) {
    const { value, problems } = await poll(async () => ({ value: await read(), problems: await this.problems() }),
      (state) => done(state.value) || state.problems.length > 0, timeout);
    assert.deepEqual(problems, [], `[${this.engine}] the page had problems while waiting for ${waitingFor}`);
    return value;
  }

  // Waits until fn, run in the page, returns something true; resolves to it.
  async waitFor(fn, timeout = pictureTimeout) {
    const value = await this.pollPage(() => this.evaluate(fn), Boolean, timeout, fn);
    assert.ok(value, `[${this.engine}] timed out after ${timeout} ms waiting for ${fn}`);
    return value;
  }

  // The canvas now: its box in the viewport (CSS pixels), its drawing buffer
  // and the page's device pixel ratio.
  canvas() {
    return this.evaluate(canvasBox);
  }

  // Waits until the page's service worker has kept the site and is in charge
  // of the page; fails at once, with the reason, if the page has a problem
  // meanwhile (its registration failing, say).
  async workerReady() {
    const ready = await this.pollPage(() => this.evaluate(() => navigator.serviceWorker.controller !== null),
      Boolean, pictureTimeout, 'its service worker to take charge');
    assert.ok(ready, `[${this.engine}] the page's service worker never took charge of it`);
  }

  title() {
    return this.tab.title();
  }

  // Keys by their DOM names (KeyboardEvent.key): 'ArrowUp', ' ', 'q', 'F1'...
  keyDown(key) {
    return this.tab.keyDown(key);
  }

  keyUp(key) {
    return this.tab.keyUp(key);
  }

  async key(name, times = 1) {
    for (let i = 0; i < times; i += 1) {
      await this.tab.keyDown(name);
      await this.tab.keyUp(name);
    }
  }

  // A point of the canvas (window pixels, as GLUT reports them) in the page.
  at(x, y) {
    return { x: this.box.x + x, y: this.box.y + y };
  }

  // The pointer to x, y of the canvas.
  moveTo(x, y) {
    const p = this.at(x, y);
    return this.tab.mouseMove(p.x, p.y);
  }

  // The pointer through each [x, y] of the canvas, all sent at once and in
  // order, as a fast mouse sends them.
  sweep(points) {
    return this.tab.mouseMoves(points.map(([x, y]) => this.at(x, y)));
  }

  // Buttons: 'left', 'middle' or 'right'.
  press(button = 'left') {
    return this.tab.mouseDown(button);
  }

  release(button = 'left') {
    return this.tab.mouseUp(button);
  }

  // A click of button at x, y of the page (CSS pixels), not of the canvas.
  async clickPage(x, y, button = 'left') {
    await this.tab.mouseMove(x, y);
    await this.tab.mouseDown(button);
    await this.tab.mouseUp(button);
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

  // The page's viewport to width x height CSS pixels; with scale, at that
  // device scale (devicePixelRatio) from then on, in the engines that can
  // set one.
  setViewport(width, height, { scale } = {}) {
    if (scale !== undefined && !this.can('deviceScale')) {
      throw new Error(`[${this.engine}] ${lacking(this.engine, ['deviceScale'])}`);
    }
    return this.tab.setViewport(width, height, scale);
  }

  // Opens another tab of the browser in front of this one; resolves to it,
  // to close (else it closes with this one).
  async openTabInFront() {
    const other = await this.browser.newTab();
    this.others.push(other);
    await other.bringToFront();
    return {
      close: async () => {
        this.others = this.others.filter((tab) => tab !== other);
        await other.close();
      },
    };
  }

  // This tab back in front.
  bringToFront() {
    return this.tab.bringToFront();
  }

  // Whether the page has the focus (document.hasFocus()).
  hasFocus() {
    return this.evaluate(() => document.hasFocus());
  }

  // How many times the page has lost the focus since it loaded (its window's
  // blur events).
  focusLosses() {
    return this.evaluate(() => window.flagViewerFocusLosses);
  }

  // Whether the canvas is the page's focused element.
  canvasFocused() {
    return this.evaluate(() => document.activeElement === document.querySelector('canvas'));
  }

  counts() {
    return this.evaluate(() => ({ ...window.flagViewerCounts }));
  }

  // What went wrong on the page so far, by anyone's account.
  async problems() {
    const page = await this.evaluate(() => [...(window.flagViewerProblems || [])]);
    return [...page, ...this.tab.problems, ...this.server.problems, ...(this.framing?.problems ?? [])];
  }

  // Forgets the problems so far, which a test has judged itself.
  async forgetProblems() {
    await this.evaluate(() => {
      window.flagViewerProblems.length = 0;
    });
    this.tab.problems.length = 0;
    this.server.problems.length = 0;
    if (this.framing) {
      this.framing.problems.length = 0;
    }
  }

  // Fails if the page drew a frame anywhere but in an animation-frame
  // callback, or more than one in any callback: however many events come
  // between two frames, one frame shows them all.
  async expectFramesInTurn() {
    const { drawnOutsideCallbacks, mostInOneCallback } = await this.counts();
    assert.deepEqual(drawnOutsideCallbacks.slice(0, 10), [],
      `[${this.engine}] ${drawnOutsideCallbacks.length} frames drawn outside animation-frame callbacks, in these events (the first ten)`);
    assert.ok(mostInOneCallback <= 1, `[${this.engine}] ${mostInOneCallback} frames drawn in one animation-frame callback`);
  }

  // Fails if anything went wrong on the page, or a frame was drawn out of turn.
  async expectNoProblems() {
    assert.deepEqual(await this.problems(), [], `[${this.engine}] the page had problems`);
    await this.expectFramesInTurn();
  }

  // A picture of the canvas at the page's device pixels: its CSS size times
  // devicePixelRatio, which is the size of its drawing buffer. Resolves to
  // { png, x, y, width, height, whole }: the canvas is the width x height
  // region at x, y of the PNG, which is the page's whole viewport when whole
  // (in an engine that pictures only that), else the canvas alone.
  async picture() {
    const box = await this.canvas();
    const size = { width: Math.round(box.width * box.ratio), height: Math.round(box.height * box.ratio) };
    if (this.can('elementPictures')) {
      return { ...(await this.tab.picture(box)), ...size };
    }
    const png = await this.tab.pagePicture();
    return { png, x: Math.round(box.x * box.ratio), y: Math.round(box.y * box.ratio), whole: true, ...size };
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
    const view = `angToX ${angToX}, angToY ${angToY}`;
    const verdict = await this.pollPage(async () => judge(await this.picture(), { angToX, angToY }), (v) => v.ok,
      timeout, view);
    assert.ok(verdict.ok, `[${this.engine}] the canvas never showed ${view}: ${verdict.report}`);
  }

  // After input that must change nothing: a frame is drawn, and it shows view.
  async expectRedrawOf(angToX, angToY, framesBefore) {
    const { frames } = await poll(() => this.counts(), (c) => c.frames > framesBefore);
    assert.ok(frames > framesBefore, `[${this.engine}] no frame was drawn`);
    const verdict = await judge(await this.picture(), { angToX, angToY });
    assert.ok(verdict.ok, `[${this.engine}] ${verdict.report}`);
  }

  async close() {
    for (const other of this.others.splice(0)) {
      await other.close();
    }
    await this.tab.close();
  }
}

// Loads the viewer's page served by server in a new tab of browser (a first
// visit, nothing cached, when isolated; in the frame of framing's page, when
// given); resolves to its Viewer.
async function loadPage(browser, server, { isolated = false, framing = null } = {}) {
  const viewer = new Viewer(browser, await browser.newTab({ isolated }), server, framing);
  try {
    await viewer.open();
  } catch (error) {
    await viewer.close();
    throw error;
  }
  return viewer;
}

// Waits until the page has drawn its first frame; resolves to its counts.
async function firstFrameDrawn(viewer, timeout = 30000) {
  await viewer.waitFor(() => window.flagViewerCounts.firstFrameAt !== null, timeout);
  return viewer.counts();
}

let pictures = 0;
const pictureDir = fs.mkdtempSync(path.join(os.tmpdir(), 'flag-viewer-pictures-'));
process.on('exit', () => fs.rmSync(pictureDir, { recursive: true, force: true }));

// Asks flag-viewer-judge whether a picture (Viewer.picture) shows a view (of
// the benchmarks' one-quad baseline, with quad).
function judge(picture, { angToX, angToY }, { quad = false } = {}) {
  const { png, x = 0, y = 0, width: w, height: h, whole = false } = picture;
  pictures += 1;
  const file = path.join(pictureDir, `picture-${pictures}.png`);
  fs.writeFileSync(file, png);
  const args = [...(quad ? ['--quad'] : []), ...(whole ? ['--at', `${x},${y}`] : []), file,
    ...[w, h, angToX, angToY].map(String)];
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

// A copy of the site in a folder of its own, served by a server of its own;
// resolves to { dir, server, close }.
async function siteOfItsOwn(before) {
  const dir = fs.mkdtempSync(path.join(os.tmpdir(), 'flag-viewer-site-'));
  // The folder itself, where the name given is a link to it.
  fs.cpSync(fs.realpathSync(site), dir, { recursive: true });
  const server = await serve(dir, { before });
  return {
    dir,
    server,
    async close() {
      await server.close();
      fs.rmSync(dir, { recursive: true, force: true });
    },
  };
}

// axe-core, put into the page as a file of its origin (its policy lets
// nothing else in), run over the whole page with its default rules: every
// rule but the experimental ones. Resolves to its violations, one line each.
function axeViolations(viewer) {
  return viewer.evaluate(() => new Promise((resolve, reject) => {
    const axe = document.createElement('script');
    axe.src = '/__flag-viewer-test__/axe.js';
    axe.onerror = () => reject(new Error('axe-core did not load'));
    axe.onload = () => {
      window.axe.run(document, { resultTypes: ['violations'] }).then((results) => {
        resolve(results.violations.map((v) => `${v.id} (${v.impact}): ${v.help}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
      }, reject);
    };
    document.head.append(axe);
  }));
}

// What the page draws round the picture, as the browser computes it: the
// backgrounds from the root down to each part (outermost first), the edges'
// box-shadows, the grip's stripes (its background image), and the focused
// element with its outline.
function nonTextColours() {
  const backgrounds = (element) => {
    const list = [];
    for (let e = element; e; e = e.parentElement) {
      list.unshift(getComputedStyle(e).backgroundColor);
    }
    return list;
  };
  const viewer = document.getElementById('viewer');
  const canvas = document.querySelector('canvas');
  const grip = document.getElementById('grip');
  const focused = document.activeElement;
  const outline = getComputedStyle(focused);
  return {
    page: backgrounds(viewer.parentElement),
    window: backgrounds(viewer),
    bar: backgrounds(grip),
    fullScreenBar: backgrounds(document.getElementById('full-screen')),
    edge: getComputedStyle(viewer).boxShadow,
    pictureEdge: getComputedStyle(canvas).boxShadow,
    stripes: getComputedStyle(grip).backgroundImage,
    focused: focused.id,
    ring: { visible: focused.matches(':focus-visible'), style: outline.outlineStyle, colour: outline.outlineColor },
  };
}

// A computed colour (rgb() or rgba(), either syntax, or transparent) as
// [r, g, b, alpha], r, g and b from 0 to 255.
function parseColour(text) {
  if (text === 'transparent') {
    return [0, 0, 0, 0];
  }
  const m = /^rgba?\(\s*([\d.]+)[\s,]+([\d.]+)[\s,]+([\d.]+)(?:\s*[,/]\s*([\d.]+)(%?))?\s*\)$/.exec(text.trim());
  if (!m) {
    throw new Error(`not a colour this harness reads: ${text}`);
  }
  const alpha = m[4] === undefined ? 1 : Number(m[4]) / (m[5] ? 100 : 1);
  return [Number(m[1]), Number(m[2]), Number(m[3]), alpha];
}

// The colours named in a computed box-shadow or background image, in order.
function coloursIn(text) {
  return (text.match(/rgba?\([^)]*\)|\btransparent\b/g) || []).map(parseColour);
}

// top over bottom, which is opaque: the colour seen.
function over(top, bottom) {
  const a = top[3];
  return [0, 1, 2].map((i) => top[i] * a + bottom[i] * (1 - a)).concat(1);
}

// What shows through a stack of backgrounds (nonTextColours), on the white of
// a page that has none.
function seen(backgrounds) {
  return backgrounds.map(parseColour).reduce((under, colour) => over(colour, under), [255, 255, 255, 1]);
}

// WCAG 2's relative luminance, and the contrast ratio of two colours.
function luminance(colour) {
  const [r, g, b] = colour.slice(0, 3).map((c) => {
    const v = c / 255;
    return v <= 0.04045 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
  });
  return 0.2126 * r + 0.7152 * g + 0.0722 * b;
}

function contrast(a, b) {
  const [light, dark] = [luminance(a), luminance(b)].sort((x, y) => y - x);
  return (light + 0.05) / (dark + 0.05);
}

const cssColour = (c) => `rgb(${c.slice(0, 3).map((v) => Math.round(v)).join(', ')})`;

// The page's non-text contrast (WCAG's 1.4.11: 3:1 against what is next to
// it) in the scheme the browser is in: the window's edge against the page
// and the window, the picture's edge against the window, the grip's stripes
// against the bar, and the focus ring of the picture (outside it, on the
// window and the page) and of each button of the bar (inside it, on the bar),
// each reached by Tab as a keyboard's user reaches it. Fails with the first
// pair below 3:1, its two colours and their ratio.
async function expectNonTextContrast(viewer, scheme) {
  // The focus off the page's controls, from a click on the page beside the window.
  const [w, h] = await viewer.evaluate(() => [window.innerWidth, window.innerHeight]);
  await viewer.clickPage(w - 4, h - 4);
  const rings = {};
  let colours;
  for (const id of ['canvas', 'full-screen', 'grip']) {
    for (let tries = 0; tries < 4 && colours?.focused !== id; tries += 1) {
      await viewer.key('Tab');
      colours = await viewer.evaluate(nonTextColours);
    }
    assert.equal(colours.focused, id, `[${viewer.engine}] Tab never reached #${id}`);
    assert.ok(colours.ring.visible && colours.ring.style !== 'none',
      `[${viewer.engine}] #${id} has no focus ring: ${JSON.stringify(colours.ring)}`);
    rings[id] = parseColour(colours.ring.colour);
  }
  const pageColour = seen(colours.page);
  const windowColour = seen(colours.window);
  const barColour = seen(colours.bar);
  const edge = coloursIn(colours.edge)[0];
  const pictureEdge = coloursIn(colours.pictureEdge)[0];
  const stripes = [...new Map(coloursIn(colours.stripes).filter((c) => c[3] > 0).map((c) => [c.join(), c])).values()];
  assert.ok(edge && pictureEdge, `[${viewer.engine}] no edge drawn: ${colours.edge}; ${colours.pictureEdge}`);
  assert.ok(stripes.length > 0, `[${viewer.engine}] the grip has no stripes: ${colours.stripes}`);
  const pairs = [
    ['the window\'s edge', edge, 'the page', pageColour],
    ['the window\'s edge', edge, 'the window', windowColour],
    ['the picture\'s edge', pictureEdge, 'the window', windowColour],
    ...stripes.map((stripe) => ['the grip\'s stripes', stripe, 'the bar', barColour]),
    ['the picture\'s focus ring', rings.canvas, 'the page', pageColour],
    ['the picture\'s focus ring', rings.canvas, 'the window', windowColour],
    ['the full-screen button\'s focus ring', rings['full-screen'], 'the bar', seen(colours.fullScreenBar)],
    ['the grip\'s focus ring', rings.grip, 'the bar', barColour],
  ];
  for (const [part, colour, against, behind] of pairs) {
    const shown = over(colour, behind);
    const ratio = contrast(shown, behind);
    assert.ok(ratio >= 3, `[${viewer.engine}] in the ${scheme} scheme ${part} ${cssColour(shown)} against ${against} ${cssColour(behind)} is ${ratio.toFixed(2)}:1, below 3:1`);
  }
}

// Declares the file's tests, named with the engine they run in. Each runs on
// a fresh page of the viewer, started anew and showing its first frame, in
// one browser per file, started with launchOptions (engines/*.js) for the
// first test that runs, and one server per file; any console error or
// warning, page error, security policy violation, failed or foreign request
// on the page, or frame drawn out of turn (Viewer.expectFramesInTurn) fails the
// test it happens in.
//
// A test's options:
//   needs       capabilities (capabilityNames) it cannot run without: where
//               the engine lacks one, the test is skipped, saying why;
//   before      the tests' files (server.js) that the server puts into the
//               page ahead of its own scripts; the page then comes from a
//               server of its own, another origin, so that neither it nor
//               what its service worker keeps of it is another test's page;
//   firstVisit  a copy of the site of its own (viewer.site), served by a
//               server of its own (viewer.server), to a tab that has seen
//               nothing before;
//   framed      the page in a frame of a page of another origin that gives
//               the frame nothing but what every frame gets (serveFraming);
//   flag        false for a page that is not to show the flag at all.
function describeViewer({ launch: launchOptions = {} } = {}) {
  let server;
  let browser;
  after(async () => {
    await browser?.close();
    await server?.close();
  });
  async function started() {
    if (!browser) {
      assert.ok(site && fs.existsSync(path.join(site, 'index.html')), `no page in FLAG_VIEWER_WEB_DIR (${site})`);
      assert.ok(judgeProgram, 'FLAG_VIEWER_JUDGE names no judge');
      server = await serve(site);
      browser = await launch(engine, launchOptions);
    }
  }
  async function serverOfItsOwn(before) {
    const own = await serve(site, { before });
    return { dir: site, server: own, close: () => own.close() };
  }

  return function viewerTest(name, body, { needs = [], before = [], firstVisit = false, framed = false, flag = true } = {}) {
    test(`[${engine}] ${name}`, { skip: lacking(engine, needs) || false }, async () => {
      await started();
      const own = firstVisit ? await siteOfItsOwn(before) : before.length > 0 ? await serverOfItsOwn(before) : null;
      const testServer = own ? own.server : server;
      const framing = framed ? await serveFraming(`${testServer.origin}/`) : null;
      try {
        testServer.problems.length = 0;
        const viewer = await loadPage(browser, testServer, { isolated: firstVisit, framing });
        viewer.site = own ? own.dir : site;
        try {
          if (flag) {
            await viewer.expectView(0, 0);
          }
          await body(viewer);
          await viewer.expectNoProblems();
        } finally {
          await viewer.close();
        }
      } finally {
        await framing?.close();
        await own?.close();
      }
    });
  };
}

module.exports = { axeViolations, describeViewer, engine, engines, expectNonTextContrast, firstFrameDrawn, judge, launch, loadPage, luminance, parseColour, poll, serve, width, height };
