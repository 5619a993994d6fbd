// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// A tab of a browser that puppeteer-core drives (Chromium over CDP, Firefox
// over WebDriver BiDi): the tests' tab API, over puppeteer's page, with the
// browser's own reports of the page's problems added to the probe's.
'use strict';

class PuppeteerTab {
  constructor(page, { scale, context = null }) {
    this.page = page;
    this.scale = scale;
    this.context = context;
    this.problems = [];
    // The frame that script runs in (enterFrame), or null for the page.
    this.frame = null;
  }

  // Listens for what the browser itself sees going wrong on pages of the
  // origins.
  watch(...origins) {
    const { page } = this;
    page.on('console', (message) => {
      if (['error', 'warn', 'warning'].includes(message.type())) {
        this.problems.push(`console ${message.type()}: ${message.text()}`);
      }
    });
    page.on('pageerror', (error) => this.problems.push(`page error: ${error.message}`));
    page.on('requestfailed', (request) => this.problems.push(`request failed: ${request.url()}`));
    page.on('request', (request) => {
      if (!origins.some((origin) => request.url().startsWith(`${origin}/`)) && !request.url().startsWith('data:')) {
        this.problems.push(`fetched from elsewhere: ${request.url()}`);
      }
    });
    page.on('response', (response) => {
      if (response.status() >= 400) {
        this.problems.push(`HTTP ${response.status()}: ${response.url()}`);
      }
    });
  }

  async goto(url) {
    this.frame = null;
    await this.page.goto(url);
  }

  // Script runs in the page's frame from now on, until the next goto.
  async enterFrame() {
    const frame = this.page.mainFrame().childFrames()[0] ??
      await this.page.waitForFrame((f) => f.parentFrame() === this.page.mainFrame());
    await frame.waitForFunction(() => document.readyState === 'complete');
    this.frame = frame;
  }

  evaluate(fn, ...args) {
    return (this.frame ?? this.page).evaluate(fn, ...args);
  }

  title() {
    return this.page.title();
  }

  keyDown(key) {
    return this.page.keyboard.down(key);
  }

  keyUp(key) {
    return this.page.keyboard.up(key);
  }

  mouseMove(x, y) {
    return this.page.mouse.move(x, y);
  }

  // All the moves sent before the first is answered, in order, as a fast
  // mouse sends them.
  mouseMoves(points) {
    if (this.page.browser().protocol === 'webDriverBiDi') {
      // Firefox runs one input.performActions after another, each some
      // milliseconds long: moves sent one command each come about as slowly as
      // frames. So they go as the ticks of one command, of puppeteer's own
      // mouse, whose button is held.
      return this.page.mainFrame().browsingContext.performActions([{
        type: 'pointer',
        id: '__puppeteer_mouse',
        actions: points.map(({ x, y }) => ({ type: 'pointerMove', x: Math.round(x), y: Math.round(y) })),
      }]);
    }
    return Promise.all(points.map(({ x, y }) => this.page.mouse.move(x, y)));
  }

  mouseDown(button) {
    return this.page.mouse.down({ button });
  }

  mouseUp(button) {
    return this.page.mouse.up({ button });
  }

  // A finger down at x, y of the page (CSS pixels), through puppeteer's own
  // touches (CDP's in Chromium, WebDriver BiDi's touch actions in Firefox);
  // resolves to it: move(x, y) and end().
  touchStart(x, y) {
    return this.page.touchscreen.touchStart(x, y);
  }

  // At a device scale of its own, if given, which then stays.
  setViewport(width, height, scale = this.scale) {
    this.scale = scale;
    return this.page.setViewport({ width, height, deviceScaleFactor: scale });
  }

  bringToFront() {
    return this.page.bringToFront();
  }

  // The box's picture (CSS pixels of the page), at the page's device pixels.
  async picture(box) {
    const png = await this.page.screenshot({ clip: box, type: 'png', captureBeyondViewport: false });
    return { png: Buffer.from(png), x: 0, y: 0 };
  }

  async close() {
    await this.page.close();
    await this.context?.close();
  }
}

module.exports = { PuppeteerTab };
