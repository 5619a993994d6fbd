// Debian's Chromium, headless, through puppeteer-core over CDP: input through
// CDP's Input.dispatch* (the browser's own trusted input) and pictures by
// CDP's screenshot of the canvas's box.
'use strict';

const fs = require('node:fs');
const os = require('node:os');
const path = require('node:path');
const puppeteer = require('puppeteer-core');
const { PuppeteerTab } = require('./puppeteer-tab.js');

// webgl: false starts it with no WebGL to give, as where a browser has it
// turned off.
async function launch({ scale = 1, webgl = true } = {}) {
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
  // Chromium's sandbox refuses to run as root.
  if (process.getuid && process.getuid() === 0) {
    args.push('--no-sandbox');
  }
  const browser = await puppeteer.launch({
    executablePath,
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
      return new PuppeteerTab(page, { scale, context });
    },
    async close() {
      await browser.close();
      fs.rmSync(profile, { recursive: true, force: true });
    },
  };
}

module.exports = { launch };
