// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Debian's Firefox ESR through puppeteer-core over WebDriver BiDi: input
// through BiDi's input.performActions (trusted input) and pictures by BiDi's
// screenshot of the canvas's box.
//
// Headless Firefox finds no GL driver for WebGL on these machines, so it runs
// headed on an Xvfb of its own, where Mesa's llvmpipe draws.
'use strict';

const puppeteer = require('puppeteer-core');
const { PuppeteerTab } = require('./puppeteer-tab.js');
const { startXvfb } = require('../xvfb.js');

// What a test can do here beyond loading pages, picturing them and a mouse
// and keyboard (support.js names each).
const capabilities = {
  touch: true,
  deviceScale: true,
  autoRepeat: true,
  elementPictures: true,
  scriptBehind: true,
  phoneEmulation: 'WebDriver BiDi sets a window of a phone\'s size and scale, not a phone\'s browser',
  touchCancel: 'WebDriver BiDi\'s touch actions end every touch; none is cancelled',
  appManifest: 'Firefox installs no web apps, and its driver reads no manifest',
  narrowViewport: true,
  escapeFullScreen: true,
};

// On top of puppeteer's own profile for automation, which already turns off
// most of what Firefox fetches by itself: nothing of the browser's own on the
// network at all, whatever this version would otherwise call home for.
const offline = 'http://127.0.0.1:9/';
const prefs = {
  'app.normandy.enabled': false,
  'app.update.auto': false,
  'app.update.checkInstallTime': false,
  'app.update.disabledForTesting': true,
  'app.update.enabled': false,
  'browser.discovery.enabled': false,
  'browser.newtabpage.activity-stream.feeds.section.topstories': false,
  'browser.newtabpage.activity-stream.feeds.snippets': false,
  'browser.newtabpage.activity-stream.feeds.telemetry': false,
  'browser.newtabpage.activity-stream.telemetry': false,
  'browser.ping-centre.telemetry': false,
  'browser.region.network.url': '',
  'browser.region.update.enabled': false,
  'browser.safebrowsing.provider.google.updateURL': '',
  'browser.safebrowsing.provider.google4.updateURL': '',
  'browser.safebrowsing.provider.mozilla.updateURL': '',
  'browser.topsites.contile.enabled': false,
  'captivedetect.canonicalURL': '',
  'datareporting.policy.dataSubmissionEnabled': false,
  'extensions.blocklist.enabled': false,
  'extensions.systemAddon.update.enabled': false,
  'geo.provider.network.url': '',
  'messaging-system.rsexperimentloader.enabled': false,
  'network.captive-portal-service.enabled': false,
  'network.connectivity-service.enabled': false,
  'network.dns.disablePrefetch': true,
  'network.predictor.enabled': false,
  'network.prefetch-next': false,
  'network.trr.mode': 5,
  'services.settings.server': offline,
  'toolkit.telemetry.archive.enabled': false,
  'toolkit.telemetry.enabled': false,
  'toolkit.telemetry.server': offline,
  'toolkit.telemetry.unified': false,
  // WebGL stays as Firefox has it; said so that no default here turns it off.
  'webgl.disabled': false,
  // Full screen at once, with no notice over the page.
  'full-screen-api.transition-duration.enter': '0 0',
  'full-screen-api.transition-duration.leave': '0 0',
  'full-screen-api.warning.timeout': 0,
};

// webgl: false starts it with WebGL turned off in its settings; scheme
// 'dark' as on a system set to its dark scheme.
async function launch({ scale = 1, webgl = true, scheme = 'light' } = {}) {
  const executablePath = process.env.FLAG_VIEWER_FIREFOX || '/usr/bin/firefox-esr';
  const x = await startXvfb();
  let browser;
  try {
    // Puppeteer makes a fresh profile for each browser and removes it after.
    browser = await puppeteer.launch({
      browser: 'firefox',
      executablePath,
      headless: false,
      extraPrefsFirefox: { ...prefs, 'webgl.disabled': !webgl, 'ui.systemUsesDarkTheme': scheme === 'dark' ? 1 : 0 },
      env: { ...x.env, MOZ_CRASHREPORTER_DISABLE: '1' },
      defaultViewport: { width: 800, height: 600, deviceScaleFactor: scale },
    });
  } catch (error) {
    x.close();
    throw error;
  }
  return {
    engine: 'firefox',
    async newTab({ isolated = false } = {}) {
      const context = isolated ? await browser.createBrowserContext() : null;
      const page = await (context || browser).newPage();
      return new PuppeteerTab(page, { scale, context });
    },
    async close() {
      try {
        await browser.close();
      } finally {
        x.close();
      }
    },
  };
}

module.exports = { capabilities, launch };
