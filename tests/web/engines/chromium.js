// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Debian's Chromium, headless, through puppeteer-core over CDP: input through
// CDP's Input.dispatch* (the browser's own trusted input) and pictures by
// CDP's screenshot of the canvas's box. Besides what every engine does, CDP
// lets a test emulate a phone, cancel a touch, and read the page's manifest
// as the browser does.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { PuppeteerTab } = require('./puppeteer-tab.js');

// What a test can do here beyond loading pages, picturing them and a mouse
// and keyboard (support.js names each).
const capabilities = {
  touch: true,
  deviceScale: true,
  autoRepeat: true,
  elementPictures: true,
  scriptBehind: true,
  phoneEmulation: true,
  touchCancel: true,
  appManifest: true,
  narrowViewport: true,
  escapeFullScreen: 'headless Chromium has no window of its own, whose keys would leave full screen',
};

class ChromiumTab extends PuppeteerTab {
  // The tab as a phone's browser: its screen, touch and device scale, a
  // phone's user agent, and the page laid out at the phone's width.
  async emulatePhone({ width, height, scale }) {
    const userAgent = (await this.page.browser().userAgent()).replace(/\(X11;[^)]*\)/, '(Linux; Android 14; Pixel 8)') + ' Mobile';
    this.scale = scale;
    await this.page.emulate({
      viewport: { width, height, deviceScaleFactor: scale, isMobile: true, hasTouch: true },
      userAgent,
    });
  }

  // One finger down and moved to each point in turn (CSS pixels of the
  // page), and then given up by the browser (for a system gesture, say), in a
  // touch sequence of its own.
  async touchCancelled(points) {
    const cdp = await this.page.createCDPSession();
    const at = ({ x, y }) => [{ id: 0, x, y }];
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(points[0]) });
    for (const point of points.slice(1)) {
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(point) });
    }
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
    await cdp.detach();
  }

  // The page's manifest as Chromium reads it, and what keeps the page from
  // being installed: { errors, installabilityErrors }.
  async appManifest() {
    const cdp = await this.page.createCDPSession();
    try {
      const { errors } = await cdp.send('Page.getAppManifest');
      const { installabilityErrors } = await cdp.send('Page.getInstallabilityErrors');
      return { errors, installabilityErrors };
    } finally {
      await cdp.detach();
    }
  }
}

// webgl: false starts it with no WebGL to give, as where a browser has it
// turned off; scheme 'dark' as on a system set to its dark scheme.
async function launch({ scale = 1, webgl = true, scheme = 'light' } = {}) {
  const executablePath = process.env.FLAG_VIEWER_CHROMIUM || '/usr/bin/chromium';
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
  if (!webgl) {
    args.push('--disable-webgl');
  }
  if (scheme === 'dark') {
    args.push('--force-dark-mode');
  }
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath: path.join(__dirname, 'ends-with-test.sh'),
    env: { ...process.env, FLAG_VIEWER_ENDS_WITH_TEST: executablePath },
    headless: true,
    userDataDir: profile,
    args,
    defaultViewport: { width: 800, height: 600, deviceScaleFactor: scale },
  });
  return {
    engine: 'chromium',
    // A tab of its own browser context when isolated: a first visit, with
    // nothing from another tab's caches.
    async newTab({ isolated = false } = {}) {
      const context = isolated ? await browser.createBrowserContext() : null;
      const page = await (context || browser).newPage();
      return new ChromiumTab(page, { scale, context });
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { capabilities, launch };
