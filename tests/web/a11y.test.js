// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page for everyone: axe-core finds nothing to report, best-practice
// rules included; the canvas is an image named for what it shows and how to
// turn it; and Tab brings the keyboard to it, with a ring that says so drawn
// outside the picture.
'use strict';

const assert = require('node:assert/strict');
const { axeViolations, describeViewer } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('axe-core reports no violations, best-practice rules included', async (viewer) => {
  assert.deepEqual(await axeViolations(viewer), [], `[${viewer.engine}] axe-core's violations`);
  await viewer.turnTo(30, 30);
});

viewerTest('the canvas is an image named for what it shows and how to turn it', async (viewer) => {
  const canvas = await viewer.evaluate(() => {
    const c = document.querySelector('canvas');
    return { role: c.getAttribute('role'), label: c.getAttribute('aria-label') || '' };
  });
  assert.equal(canvas.role, 'img');
  assert.match(canvas.label, /flag/i);
  assert.match(canvas.label, /red/);
  assert.match(canvas.label, /sun/);
  assert.match(canvas.label, /drag/i);
  assert.match(canvas.label, /arrow keys/);
});

viewerTest('Tab brings the keys to the canvas, with a focus ring outside the picture', async (viewer) => {
  await viewer.clickPage(700, 500);
  assert.ok(!(await viewer.canvasFocused()), 'the canvas kept the focus after a click outside it');
  await viewer.key('Tab');
  assert.ok(await viewer.canvasFocused(), 'Tab did not reach the canvas');
  const ring = await viewer.evaluate(() => {
    const style = getComputedStyle(document.querySelector('canvas'));
    return {
      visible: document.querySelector('canvas').matches(':focus-visible'),
      style: style.outlineStyle,
      width: parseFloat(style.outlineWidth),
      offset: parseFloat(style.outlineOffset),
    };
  });
  assert.ok(ring.visible && ring.style !== 'none' && ring.width >= 2, `no visible focus ring: ${JSON.stringify(ring)}`);
  assert.ok(ring.offset >= 0, `the ring is drawn over the picture: ${JSON.stringify(ring)}`);
  // The picture inside the ring is the flag's, exactly.
  await viewer.expectView(0, 0);
  await viewer.key('ArrowDown', 35);
  await viewer.key('ArrowRight', 35);
  await viewer.expectView(35, 35);
});
