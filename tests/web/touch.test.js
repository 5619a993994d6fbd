// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Touch, in the engines whose touches a test can send (touch), on a phone's
// screen of 390 x 844 CSS pixels at device scale 3: where the engine emulates
// a phone (Chromium), its phone emulation, with a phone's layout and touch
// screen; elsewhere (Firefox) a window of that size and scale. The canvas
// shows at its own 300 x 266 CSS pixels with a drawing buffer of 900 x 798,
// judged there; a finger is a mouse button, turning the flag a degree per CSS
// pixel; a double tap puts it face-on; and the page neither scrolls nor zooms.
// What only a phone's emulation shows (the phone's layout, the touch-screen
// hint) and a touch the browser cancels need those of the engine too.
'use strict';

const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');
const { describeViewer, width, height } = require('./support.js');

const viewerTest = describeViewer();

const phone = { width: 390, height: 844, scale: 3 };
const touchOnly = { needs: ['touch'] };
const onAPhone = { needs: ['touch', 'phoneEmulation'] };

// The viewer's tab turned into a phone's, and the page loaded afresh there.
async function asPhone(viewer) {
  if (viewer.can('phoneEmulation')) {
    await viewer.tab.emulatePhone(phone);
  } else {
    await viewer.setViewport(phone.width, phone.height, { scale: phone.scale });
  }
  await viewer.open();
  await viewer.expectView(0, 0);
  return fingers(viewer);
}

// The touch screen: fingers by number, at points of the canvas (CSS pixels).
function fingers(viewer) {
  const down = new Map();
  return {
    async down(id, x, y) {
      const p = viewer.at(x, y);
      down.set(id, await viewer.tab.touchStart(p.x, p.y));
    },
    move(id, x, y) {
      const p = viewer.at(x, y);
      return down.get(id).move(p.x, p.y);
    },
    async up(id) {
      await down.get(id).end();
      down.delete(id);
    },
    // One finger down and moved to each point in turn, and then given up by
    // the browser (for a system gesture, say).
    cancelled(route) {
      return viewer.tab.touchCancelled(route.map(([x, y]) => viewer.at(x, y)));
    },
    async tap(x, y) {
      await this.down(0, x, y);
      await this.up(0);
    },
  };
}

// Neither scrolled nor zoomed.
async function expectStill(viewer) {
  assert.deepEqual(await viewer.evaluate(() => [window.scrollX, window.scrollY, window.visualViewport.scale]), [0, 0, 1]);
}

viewerTest('the page is laid out at the phone\'s width, the canvas at 300 x 266 CSS pixels and 900 x 798 device pixels', async (viewer) => {
  await asPhone(viewer);
  const canvas = await viewer.canvas();
  const layout = { page: await viewer.evaluate(() => window.innerWidth), css: [canvas.width, canvas.height], buffer: canvas.buffer };
  assert.deepEqual(layout, { page: phone.width, css: [width, height], buffer: [width * phone.scale, height * phone.scale] });
}, onAPhone);

viewerTest('a one-finger drag turns the flag a degree per CSS pixel, judged at 900 x 798', async (viewer) => {
  const touch = await asPhone(viewer);
  await touch.down(0, 150, 133);
  for (let i = 1; i <= 10; i += 1) {
    await touch.move(0, 150 + 3 * i, 133 + i);
  }
  await touch.up(0);
  await viewer.expectView(10, 30);
  await touch.down(0, 60, 200);
  await touch.move(0, 70, 230);
  await touch.move(0, 65, 225);
  await touch.up(0);
  await viewer.expectView(35, 35);
  await expectStill(viewer);
}, touchOnly);

viewerTest('a second finger re-anchors the drag at its own point, and its lifting ends it', async (viewer) => {
  const touch = await asPhone(viewer);
  await touch.down(0, 100, 100);
  await touch.move(0, 130, 140);
  await viewer.expectView(40, 30);
  await touch.down(1, 220, 60);
  await touch.move(1, 230, 65);
  await viewer.expectView(45, 40);
  await touch.up(1);
  await touch.move(0, 150, 150);
  await touch.move(0, 20, 240);
  await touch.up(0);
  // A drag of its own after the moves: had they turned the flag, it would show.
  await touch.down(0, 150, 133);
  await touch.move(0, 151, 133);
  await touch.up(0);
  await viewer.expectView(45, 41);
  await expectStill(viewer);
}, touchOnly);

viewerTest('lifting the first of two fingers ends the drag too, and two fingers spread apart do not zoom', async (viewer) => {
  const touch = await asPhone(viewer);
  await touch.down(0, 150, 133);
  await touch.down(1, 160, 140);
  await touch.move(0, 120, 110);
  await touch.move(1, 200, 170);
  await viewer.expectView(30, 40);
  await touch.up(0);
  await touch.move(1, 260, 250);
  await touch.up(1);
  await touch.down(0, 150, 133);
  await touch.move(0, 150, 134);
  await touch.up(0);
  await viewer.expectView(31, 40);
  await expectStill(viewer);
}, touchOnly);

viewerTest('a cancelled touch ends the drag', async (viewer) => {
  const touch = await asPhone(viewer);
  await touch.cancelled([[100, 100], [135, 140]]);
  await viewer.expectView(40, 35);
  // A pointer moving over the canvas with no button held turns nothing.
  await viewer.moveTo(200, 200);
  await viewer.moveTo(60, 30);
  await viewer.key('ArrowRight');
  await viewer.expectView(40, 36);
}, { needs: ['touch', 'touchCancel'] });

viewerTest('a double tap puts the flag face-on, and a single tap does not', async (viewer) => {
  const touch = await asPhone(viewer);
  await touch.down(0, 100, 100);
  await touch.move(0, 135, 140);
  await touch.up(0);
  await viewer.expectView(40, 35);
  await touch.tap(150, 133);
  // Longer than a double tap's two taps may be apart.
  await sleep(700);
  await viewer.key('Shift');
  await viewer.expectView(40, 35);
  await touch.tap(150, 133);
  await sleep(100);
  await touch.tap(152, 135);
  await viewer.expectView(0, 0);
  await expectStill(viewer);
}, touchOnly);

viewerTest('the hint under the canvas names the touch controls', async (viewer) => {
  await asPhone(viewer);
  const hint = await viewer.evaluate(() => document.querySelector('.hint').innerText);
  assert.match(hint, /double tap/);
  assert.doesNotMatch(hint, /mouse|arrow/);
}, onAPhone);
