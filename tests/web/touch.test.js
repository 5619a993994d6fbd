// Touch, in the engines whose touches a test can send (through puppeteer's
// own: CDP's Input.dispatchTouchEvent in Chromium, WebDriver BiDi's touch
// actions in Firefox), on a phone's screen of 390 x 844 CSS pixels at device
// scale 3: in Chromium its phone emulation, with a phone's layout and touch
// screen; in Firefox a window of that size and scale. The canvas shows at its
// own 300 x 266 CSS pixels with a drawing buffer of 900 x 798, judged there; a
// finger is a mouse button, turning the flag a degree per CSS pixel; a double
// tap puts it face-on; and the page neither scrolls nor zooms. What only
// Chromium's emulation shows (the phone's layout, the touch-screen hint, a
// touch the browser cancels) is tested there alone.
'use strict';

const assert = require('node:assert/strict');
const { setTimeout: sleep } = require('node:timers/promises');
const { describeViewer, engine, width, height } = require('./support.js');

const viewerTest = describeViewer();
const chromiumTest = engine === 'chromium' ? viewerTest : () => {};

const phone = { width: 390, height: 844, deviceScaleFactor: 3, isMobile: true, hasTouch: true };

// The viewer's tab turned into a phone's, and the page loaded afresh there.
async function asPhone(viewer) {
  if (engine === 'chromium') {
    const { page } = viewer.tab;
    const userAgent = (await page.browser().userAgent()).replace(/\(X11;[^)]*\)/, '(Linux; Android 14; Pixel 8)') + ' Mobile';
    await page.emulate({ viewport: phone, userAgent });
  } else {
    await viewer.setViewport(phone.width, phone.height, { scale: phone.deviceScaleFactor });
  }
  await viewer.open();
  await viewer.expectView(0, 0);
  return fingers(viewer);
}

// The touch screen, through puppeteer's own touches: fingers by number, at
// points of the canvas (CSS pixels).
function fingers(viewer) {
  const { page } = viewer.tab;
  const down = new Map();
  return {
    async down(id, x, y) {
      const p = viewer.at(x, y);
      down.set(id, await page.touchscreen.touchStart(p.x, p.y));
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
    // the browser (for a system gesture, say), in a touch sequence of its own.
    async cancelled(route) {
      const cdp = await page.createCDPSession();
      const at = ([x, y]) => [{ id: 0, ...viewer.at(x, y) }];
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: at(route[0]) });
      for (const point of route.slice(1)) {
        await cdp.send('Input.dispatchTouchEvent', { type: 'touchMove', touchPoints: at(point) });
      }
      await cdp.send('Input.dispatchTouchEvent', { type: 'touchCancel', touchPoints: [] });
      await cdp.detach();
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

chromiumTest('the page is laid out at the phone\'s width, the canvas at 300 x 266 CSS pixels and 900 x 798 device pixels', async (viewer) => {
  await asPhone(viewer);
  const layout = await viewer.evaluate(() => {
    const canvas = document.querySelector('canvas');
    const box = canvas.getBoundingClientRect();
    return { page: window.innerWidth, css: [box.width, box.height], buffer: [canvas.width, canvas.height] };
  });
  assert.deepEqual(layout, { page: phone.width, css: [width, height], buffer: [width * 3, height * 3] });
});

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
});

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
});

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
});

chromiumTest('a cancelled touch ends the drag', async (viewer) => {
  const touch = await asPhone(viewer);
  await touch.cancelled([[100, 100], [135, 140]]);
  await viewer.expectView(40, 35);
  // A pointer moving over the canvas with no button held turns nothing.
  await viewer.moveTo(200, 200);
  await viewer.moveTo(60, 30);
  await viewer.key('ArrowRight');
  await viewer.expectView(40, 36);
});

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
});

chromiumTest('the hint under the canvas names the touch controls', async (viewer) => {
  await asPhone(viewer);
  const hint = await viewer.evaluate(() => document.querySelector('.hint').innerText);
  assert.match(hint, /double tap/);
  assert.doesNotMatch(hint, /mouse|arrow/);
});
