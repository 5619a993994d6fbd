// The page itself: its first frame, its title, a canvas shown at 1:1, the
// focus, one line of text, and keys that turn the flag without scrolling.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer, width, height } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('the first frame shows the flag face-on in a 300 x 266 canvas titled as the window', async (viewer) => {
  assert.equal(await viewer.title(), 'Showing National Flag');
  const canvas = await viewer.evaluate(() => {
    const c = document.querySelector('canvas');
    return {
    width: c.width,
    height: c.height,
    cssWidth: c.getBoundingClientRect().width,
    cssHeight: c.getBoundingClientRect().height,
    };
  });
  assert.deepEqual(canvas, { width, height, cssWidth: width, cssHeight: height });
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

viewerTest('the page shows at most one line of text, outside the canvas', async (viewer) => {
  const text = await viewer.evaluate(() => {
    const canvas = document.querySelector('canvas').getBoundingClientRect();
    const walker = document.createTreeWalker(document.body, NodeFilter.SHOW_TEXT);
    const lines = new Set();
    let overCanvas = false;
    for (let node = walker.nextNode(); node; node = walker.nextNode()) {
      // Text in a box clipped to a pixel (the page's heading, there for
      // screen readers and the page's outline) is not seen.
      const box = node.parentElement.getBoundingClientRect();
      if (box.width <= 1 || box.height <= 1) {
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

viewerTest('arrow keys and space turn the flag and do not scroll a page too small for it', async (viewer) => {
  await viewer.setViewport(200, 150);
  const scrolled = () => viewer.evaluate(() => [window.scrollX, window.scrollY]);
  const scrollable = await viewer.evaluate(() =>
    document.documentElement.scrollHeight > window.innerHeight && document.documentElement.scrollWidth > window.innerWidth);
  assert.ok(scrollable, 'the page fits the window, so nothing could scroll');
  await viewer.key('ArrowDown', 40);
  await viewer.key('ArrowRight', 30);
  await viewer.setViewport(800, 600);
  await viewer.expectView(40, 30);
  await viewer.setViewport(200, 150);
  assert.deepEqual(await scrolled(), [0, 0]);
  await viewer.key(' ');
  await viewer.key('ArrowUp');
  await viewer.key('ArrowLeft');
  assert.deepEqual(await scrolled(), [0, 0]);
  await viewer.setViewport(800, 600);
  await viewer.expectView(-1, -1);
});
