// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page itself: its first frame, its title, a canvas shown at 1:1, the
// focus, one line of text below the window's title, and keys that turn the flag without scrolling.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer, poll, width, height } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('the first frame shows the flag face-on in a 300 x 266 canvas titled as the window', async (viewer) => {
  assert.equal(await viewer.title(), 'Showing National Flag');
  const canvas = await viewer.canvas();
  assert.deepEqual({ buffer: canvas.buffer, css: [canvas.width, canvas.height] }, { buffer: [width, height], css: [width, height] });
});

viewerTest('the canvas has the keyboard focus on load and after a click elsewhere and back', async (viewer) => {
  assert.ok(await viewer.canvasFocused(), 'not focused on load');
  await viewer.clickPage(700, 500);
  assert.ok(!(await viewer.canvasFocused()), 'still focused after a click outside');
  await viewer.moveTo(150, 133);
  await viewer.press('left');
  await viewer.release('left');
  assert.ok(await viewer.canvasFocused(), 'not focused after a click on the canvas');
});

viewerTest('the page shows at most one line of text besides the window\'s title, outside the canvas', async (viewer) => {
  const text = await viewer.evaluate(() => {
    const canvas = document.querySelector('canvas').getBoundingClientRect();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const lines = new Set();
    let overCanvas = false;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // The window's title bar is the page's heading, a line of its own.
      if (node.parentElement.closest('h1')) {
        continue;
      }
      const range = document.createRange();
      range.selectNodeContents(node);
      for (const rect of range.getClientRects()) {
        if (rect.width > 0 && rect.height > 0) {
          lines.add(Math.round(rect.bottom));
          overCanvas ||= rect.top < canvas.bottom && rect.bottom > canvas.top &&
            rect.left < canvas.right && rect.right > canvas.left;
        }
      }
    }
    return { lines: lines.size, overCanvas };
  });
  assert.ok(text.lines <= 1, `${text.lines} lines of text`);
  assert.ok(!text.overCanvas, 'text over the canvas');
});

viewerTest('arrow keys and space turn the flag, and neither scroll a page too small for it nor keep their default action', async (viewer) => {
  // A window smaller than the page, which is scrolled to its middle, by the
  // test, so that every key could scroll it one way or the other.
  await viewer.setViewport(200, 150);
  const room = await viewer.evaluate(() => {
    const page = document.documentElement;
    // The page fits any window from 320 pixels across, and WebKitGTK's is
    // never narrower than its toolbar: there the test widens the page.
    if (page.scrollWidth - window.innerWidth < 160) {
      const wide = document.createElement('div');
      wide.style.width = `${window.innerWidth + 200}px`;
      wide.style.height = '1px';
      document.body.append(wide);
    }
    const spare = [page.scrollWidth - window.innerWidth, page.scrollHeight - window.innerHeight];
    window.scrollTo(Math.floor(spare[0] / 2), Math.floor(spare[1] / 2));
    // After GLUT's own listener, which listens first.
    window.flagViewerKeys = [];
    window.addEventListener('keydown', (event) => window.flagViewerKeys.push([event.key, event.defaultPrevented]));
    return spare;
  });
  assert.ok(room.every((spare) => spare >= 80), `the page hardly scrolls: ${room} CSS pixels each way`);
  const scrolled = () => viewer.evaluate(() => [window.scrollX, window.scrollY]);
  const middle = await scrolled();
  // Each of the keys that turn the flag, every one of which scrolls a page
  // that lets it.
  const presses = [['ArrowDown', 40], ['ArrowRight', 30], ['ArrowUp', 1], ['ArrowLeft', 1], [' ', 1], ['ArrowDown', 35], ['ArrowRight', 35]];
  for (const [key, times] of presses) {
    const frames = (await viewer.counts()).frames;
    await viewer.key(key, times);
    // Once the key's own frame is drawn, a scroll it set going has begun.
    await poll(() => viewer.counts(), (c) => c.frames > frames);
    assert.deepEqual(await scrolled(), middle, `[${viewer.engine}] ${JSON.stringify(key)} scrolled the page`);
  }
  const kept = await viewer.evaluate(() => window.flagViewerKeys.filter(([, prevented]) => !prevented).map(([key]) => key));
  assert.deepEqual(kept, [], `[${viewer.engine}] keys that kept their default action`);
  await viewer.setViewport(800, 600);
  await viewer.expectView(35, 35);
});
