// A browser with no WebGL to give (turned off in its settings, or no GL
// driver): a message stands where the canvas would be, says what is missing
// and what the visitor can do, and nothing fails on the page.
'use strict';

const assert = require('node:assert/strict');
const { after, before, test } = require('node:test');
const { engine, launch, serve } = require('./support.js');

let browser;
let server;
before(async () => {
  server = await serve(process.env.FLAG_VIEWER_WEB_DIR);
  browser = await launch(engine, { webgl: false });
});
after(async () => {
  await browser?.close();
  await server?.close();
});

test(`[${engine}] without WebGL a message says what is missing and what to do, and nothing fails`, async () => {
  const tab = await browser.newTab();
  try {
    tab.watch(server.origin);
    await tab.goto(`${server.origin}/`);
    // The module has run as far as it can once the page has its title.
    const deadline = Date.now() + 10000;
    while ((await tab.title()) !== 'Showing National Flag' && Date.now() < deadline) {
      await new Promise((resolve) => setTimeout(resolve, 20));
    }
    const page = await tab.evaluate(() => {
      const message = document.getElementById('no-webgl');
      const box = message.getBoundingClientRect();
      return {
        webgl: document.createElement('canvas').getContext('webgl') !== null,
        text: message.innerText,
        shown: !message.hidden && box.width > 0 && box.height > 0,
        canvasShown: document.querySelector('canvas').getBoundingClientRect().width > 0,
        problems: [...(window.flagViewerProblems || [])],
      };
    });
    assert.equal(page.webgl, false, 'the browser gives WebGL after all');
    assert.ok(page.shown, 'no message is shown');
    assert.equal(page.canvasShown, false, 'an empty canvas is shown');
    assert.match(page.text, /WebGL/);
    assert.match(page.text, /another browser/);
    assert.deepEqual([...page.problems, ...tab.problems], [], `[${engine}] the page had problems`);
  } finally {
    await tab.close();
  }
});
