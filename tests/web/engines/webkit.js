// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// WebKitGTK's MiniBrowser through WebKitWebDriver (W3C WebDriver), driven by
// selenium-webdriver: input only through WebDriver's Actions (trusted input),
// on an Xvfb of its own.
//
// WebKitGTK's picture of an element comes back black for a WebGL canvas, but
// its picture of the whole page is right: so a picture here is the page's,
// and the judge is told where the canvas is in it.
'use strict';

const { Button, Key, Origin, WebDriver } = require('selenium-webdriver');
const http = require('selenium-webdriver/http');
const remote = require('selenium-webdriver/remote');
const { startXvfb } = require('../xvfb.js');

// What a test can do here beyond loading pages, picturing them and a mouse
// and keyboard (support.js names each).
const capabilities = {
  touch: 'WebKitWebDriver has no touch actions for WebKitGTK',
  deviceScale: 'WebKitWebDriver has no command for it, and MiniBrowser keeps the screen\'s',
  // WebKit's WebDriver turns each Actions command into a change of which keys
  // are down, so a down of a key already down sends nothing, and no other
  // trusted input reaches the page.
  autoRepeat: 'WebKitWebDriver sends no keydown for a key already down',
  elementPictures: 'WebKitGTK pictures a WebGL canvas black, but its whole page right',
  scriptBehind: 'WebKitWebDriver runs script only in the tab in front',
  phoneEmulation: 'WebKitWebDriver has no device emulation',
  touchCancel: 'WebKitWebDriver has no touch actions for WebKitGTK',
  appManifest: 'MiniBrowser installs no web apps, and its driver reads no manifest',
  narrowViewport: 'MiniBrowser keeps its toolbar, so its window is never narrower than that',
  escapeFullScreen: true,
};

// DOM key names (KeyboardEvent.key) as WebDriver's key codes; a printable key
// is its own character.
const keys = {
  ArrowUp: Key.ARROW_UP,
  ArrowDown: Key.ARROW_DOWN,
  ArrowLeft: Key.ARROW_LEFT,
  ArrowRight: Key.ARROW_RIGHT,
  Escape: Key.ESCAPE,
  // WebDriver's "Return" is the main Enter key; its "Enter" is the keypad's.
  Enter: Key.RETURN,
  Tab: Key.TAB,
  Backspace: Key.BACK_SPACE,
  Delete: Key.DELETE,
  Home: Key.HOME,
  End: Key.END,
  PageUp: Key.PAGE_UP,
  PageDown: Key.PAGE_DOWN,
  Shift: Key.SHIFT,
  Control: Key.CONTROL,
  Alt: Key.ALT,
  Meta: Key.META,
  ...Object.fromEntries(Array.from({ length: 12 }, (_, i) => [`F${i + 1}`, Key[`F${i + 1}`]])),
};

function keyCode(name) {
  if (keys[name]) {
    return keys[name];
  }
  if ([...name].length === 1) {
    return name;
  }
  throw new Error(`no WebDriver key for ${name}`);
}

const buttons = { left: Button.LEFT, middle: Button.MIDDLE, right: Button.RIGHT };

class WebKitTab {
  constructor(session, handle, close) {
    this.session = session;
    this.driver = session.driver;
    this.handle = handle;
    this.closeTab = close;
    this.problems = [];
    // Whether script runs in the page's frame (enterFrame).
    this.framed = false;
  }

  // The probe and the server see what goes wrong; WebKitWebDriver reports
  // nothing of the page's console.
  watch() {}

  // Commands go to the session's current window: this tab's, first, and in
  // it to the page's frame when the tab has entered it.
  async current() {
    if (this.session.current !== this.handle) {
      await this.driver.switchTo().window(this.handle);
      this.session.current = this.handle;
      this.session.framed = false;
    }
    if (this.framed && !this.session.framed) {
      await this.driver.switchTo().frame(0);
      this.session.framed = true;
    }
    return this.driver;
  }

  // A page loaded is its window's page again, not a frame's.
  async goto(url) {
    this.framed = false;
    await (await this.current()).get(url);
    this.session.framed = false;
  }

  // Script runs in the page's frame from now on, until the next goto.
  async enterFrame() {
    this.framed = true;
    const driver = await this.current();
    const deadline = Date.now() + 10000;
    while (await driver.executeScript(() => document.readyState) !== 'complete' && Date.now() < deadline) {
      await new Promise((resolve) => { setTimeout(resolve, 20); });
    }
  }

  async evaluate(fn, ...args) {
    return (await this.current()).executeScript(fn, ...args);
  }

  async title() {
    return (await this.current()).getTitle();
  }

  async perform(build) {
    await build((await this.current()).actions()).perform();
  }

  keyDown(key) {
    return this.perform((a) => a.keyDown(keyCode(key)));
  }

  keyUp(key) {
    return this.perform((a) => a.keyUp(keyCode(key)));
  }

  mouseMove(x, y) {
    return this.mouseMoves([{ x, y }]);
  }

  // All the moves in one Actions command, one tick each, in order.
  mouseMoves(points) {
    return this.perform((a) => points.reduce(
      (chain, { x, y }) => chain.move({ x: Math.round(x), y: Math.round(y), origin: Origin.VIEWPORT, duration: 0 }),
      a));
  }

  mouseDown(button) {
    return this.perform((a) => a.press(buttons[button]));
  }

  mouseUp(button) {
    return this.perform((a) => a.release(buttons[button]));
  }

  // WebKitGTK has no viewport of its own to set: the window is sized so that
  // its viewport is width x height, or as near as the window goes. MiniBrowser
  // keeps its toolbar, so its window is never narrower than that (some 450
  // pixels), whatever it is asked.
  async setViewport(width, height) {
    const driver = await this.current();
    const viewport = () => driver.executeScript(
      () => [window.outerWidth, window.outerHeight, window.innerWidth, window.innerHeight]);
    let [outerWidth, outerHeight, innerWidth, innerHeight] = await viewport();
    for (let tries = 0; tries < 5 && (innerWidth !== width || innerHeight !== height); tries += 1) {
      // A tab just opened may report its window's outer size as 0 for a
      // moment, and a window wider than the screen an outer size below its
      // inner one: the toolbar and frame are never less than nothing.
      const asked = {
        width: width + Math.max(0, outerWidth - innerWidth),
        height: height + Math.max(0, outerHeight - innerHeight),
      };
      const given = await driver.manage().window().setRect(asked);
      [outerWidth, outerHeight, innerWidth, innerHeight] = await viewport();
      if ((given.width > asked.width || given.height > asked.height) &&
          innerWidth >= width && innerHeight >= height) {
        return;
      }
    }
    if (innerWidth !== width || innerHeight !== height) {
      throw new Error(`WebKitGTK's viewport will not be ${width} x ${height} (it is ${innerWidth} x ${innerHeight})`);
    }
  }

  async bringToFront() {
    await this.driver.switchTo().window(this.handle);
    this.session.current = this.handle;
    this.session.framed = false;
  }

  // A picture of the page's viewport, at its device pixels: WebDriver's
  // screenshot.
  async pagePicture() {
    return Buffer.from(await (await this.current()).takeScreenshot(), 'base64');
  }

  async close() {
    await this.current();
    await this.closeTab();
  }
}

// A WebKitWebDriver of its own with one session: one MiniBrowser, on env's
// display, with args besides. Resolves to { driver, end }.
async function startSession(env, args) {
  const service = new remote.DriverService.Builder(process.env.FLAG_VIEWER_WEBKIT_DRIVER || '/usr/bin/WebKitWebDriver')
    .setLoopback(true)
    .setHostname('127.0.0.1')
    .setEnvironment(env)
    .build();
  let driver;
  try {
    const url = await service.start();
    // A session straight on the driver's address: selenium's Builder would
    // want a browser it knows by name.
    driver = WebDriver.createSession(new http.Executor(new http.HttpClient(url)), {
      'webkitgtk:browserOptions': {
        binary: process.env.FLAG_VIEWER_MINIBROWSER || '/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser',
        args: ['--automation', ...args],
      },
    });
    await driver.getSession();
  } catch (error) {
    await service.kill();
    throw error;
  }
  return {
    driver,
    async end() {
      try {
        await driver.quit();
      } finally {
        await service.kill();
      }
    },
  };
}

// webgl: false starts MiniBrowser with WebGL turned off in its settings;
// scheme 'dark' with GTK's dark theme, which WebKitGTK's pages follow.
async function launch({ webgl = true, scheme = 'light' } = {}) {
  const x = await startXvfb();
  const env = { ...x.env, NO_AT_BRIDGE: '1', ...(scheme === 'dark' ? { GTK_THEME: 'Adwaita:dark' } : {}) };
  const args = webgl ? [] : ['--enable-webgl=false'];
  let main;
  try {
    main = await startSession(env, args);
  } catch (error) {
    x.close();
    throw error;
  }
  const { driver } = main;
  // The session ends with its last window, so the last tab closed is kept,
  // blank, for the next one.
  let spare = await driver.getWindowHandle();
  const open = new Set();
  const session = { driver, current: spare, framed: false };
  return {
    engine: 'webkit',
    // An isolated tab is a first visit: the tabs of one MiniBrowser share
    // their caches, so it is the one window of a MiniBrowser of its own.
    async newTab({ isolated = false } = {}) {
      if (isolated) {
        const own = await startSession(env, args);
        const handle = await own.driver.getWindowHandle();
        const tab = new WebKitTab({ driver: own.driver, current: handle, framed: false }, handle, () => own.end());
        await tab.setViewport(800, 600);
        return tab;
      }
      let handle = spare;
      spare = null;
      if (!handle) {
        await driver.switchTo().window([...open][0]);
        await driver.switchTo().newWindow('tab');
        handle = await driver.getWindowHandle();
        session.current = handle;
        session.framed = false;
      }
      open.add(handle);
      const tab = new WebKitTab(session, handle, async () => {
        open.delete(handle);
        if (open.size > 0) {
          await driver.close();
          session.current = null;
        } else {
          await driver.get('about:blank');
          session.framed = false;
          spare = handle;
        }
      });
      await tab.setViewport(800, 600);
      return tab;
    },
    async close() {
      try {
        await main.end();
      } finally {
        x.close();
      }
    },
  };
}

module.exports = { capabilities, launch };
