// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page for everyone: axe-core finds nothing to report, best-practice
// rules included; the canvas is an image named for what it shows and how to
// turn it; Tab brings the keyboard to it, with a ring that says so drawn
// outside the picture; and its Licences link opens a page that axe-core finds
// nothing in either.
'use strict';

const assert = require('node:assert/strict');
const { axeViolations, describeViewer, poll } = require('./support.js');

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

viewerTest('a click on Licences opens the licences\' page, where axe-core reports no violations either', async (viewer) => {
  const link = await viewer.evaluate(() => {
    const r = document.querySelector('a[href="licences.html"]').getBoundingClientRect();
    return { x: r.left + r.width / 2, y: r.top + r.height / 2 };
  });
  await viewer.clickPage(link.x, link.y);
  // While the tab goes from one page to the other there is no page to ask.
  const title = () => viewer.evaluate(() => document.title).catch(() => null);
  assert.equal(await poll(title, (t) => t === 'Flag Viewer: licences', 10000), 'Flag Viewer: licences');
  assert.deepEqual(await axeViolations(viewer), [], `[${viewer.engine}] axe-core's violations on licences.html`);
  // Back to the viewer, the licences' page judged for problems on the way.
  await viewer.open();
});
