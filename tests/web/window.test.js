// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The viewer as a window on the page: centred under its title at every
// width, with an edge round the picture and nothing running off sideways;
// resized by its grip with the mouse, a finger or the keys, from its least
// size up to the room the page has, its bar and grip still on the page, the
// program told each new size and the flag stretched to it; and full screen,
// in and out, its button pressed while it lasts. The mouse's resize and full
// screen at device scale 2 too, the drawing buffer at that density.
'use strict';

const assert = require('node:assert/strict');
const { axeViolations, describeViewer, expectNonTextContrast, poll, width, height } = require('./support.js');

const viewerTest = describeViewer();

// The window's parts on the page now, in CSS pixels of the viewport.
function layout() {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { left: r.left, top: r.top, right: r.right, bottom: r.bottom, width: r.width, height: r.height };
  };
  const canvas = document.querySelector('canvas');
  const headings = [...document.querySelectorAll('h1')];
  const title = headings[0];
  const page = document.documentElement;
  const style = getComputedStyle(title);
  return {
    page: { width: page.clientWidth, scrollWidth: page.scrollWidth },
    canvas: box(canvas),
    headings: headings.length,
    title: { text: title.textContent.trim(), visible: style.visibility === 'visible' && style.opacity === '1', ...box(title) },
    rightmost: Math.max(...[...document.body.querySelectorAll('*')].map((e) => e.getBoundingClientRect().right)),
    grip: box(document.getElementById('grip')),
    fullScreen: box(document.getElementById('full-screen')),
  };
}

for (const pageWidth of [320, 390, 768, 1280, 1920]) {
  viewerTest(`at ${pageWidth} px across the window is centred under its title, and nothing runs off sideways`, async (viewer) => {
    await viewer.setViewport(pageWidth, 800);
    const l = await viewer.evaluate(layout);
    assert.equal(l.page.width, pageWidth);
    const c = l.canvas;
    assert.deepEqual([c.width, c.height], [width, height]);
    // Centred within the two CSS pixels the picture's corner keeps to.
    assert.ok(Math.abs(c.left - (l.page.width - c.right)) < 4, `not centred: ${JSON.stringify(c)} in ${l.page.width}`);
    assert.equal(l.headings, 1, 'the page has one heading');
    assert.equal(l.title.text, 'Showing National Flag');
    assert.ok(l.title.visible && l.title.width > 100 && l.title.height >= 14, `the title is not seen: ${JSON.stringify(l.title)}`);
    // A title bar: just above the picture, no wider than it.
    assert.ok(l.title.bottom <= c.top && c.top - l.title.bottom <= 2, `the title is not just above the picture: ${JSON.stringify(l)}`);
    assert.ok(l.title.left >= c.left - 1 && l.title.right <= c.right + 1, `the title is not over the picture: ${JSON.stringify(l)}`);
    // The grip and the button: below the picture, never over it.
    for (const control of [l.grip, l.fullScreen]) {
      assert.ok(control.top >= c.bottom && control.left >= c.left - 1 && control.right <= c.right + 1,
        `a control is not in the bar below the picture: ${JSON.stringify(l)}`);
    }
    assert.ok(l.grip.right >= c.right - 1, `the grip is not at the picture's right corner: ${JSON.stringify(l)}`);
    assert.ok(l.page.scrollWidth <= l.page.width && l.rightmost <= l.page.width,
      `the page runs off sideways: ${l.page.scrollWidth} and ${l.rightmost} in ${l.page.width}`);
    await viewer.expectView(0, 0);
  }, { needs: pageWidth < 450 ? ['narrowViewport'] : [] });
}

viewerTest('in the light scheme the page is light, axe-core finds nothing, and the window\'s edges, grip and focus rings contrast 3:1', async (viewer) => {
  const page = await viewer.evaluate(() => [matchMedia('(prefers-color-scheme: dark)').matches,
    getComputedStyle(document.body).backgroundColor]);
  assert.deepEqual(page, [false, 'rgb(255, 255, 255)']);
  assert.deepEqual(await axeViolations(viewer), [], `[${viewer.engine}] axe-core's violations`);
  await expectNonTextContrast(viewer, 'light');
});

// The window's size now: its canvas's box (CSS pixels) and drawing buffer,
// once the buffer is the box's size at the page's density.
async function sizeOf(viewer, expected) {
  const box = await poll(() => viewer.canvas(), (b) => b.width === expected[0] && b.height === expected[1] &&
    b.buffer[0] === Math.round(b.width * b.ratio) && b.buffer[1] === Math.round(b.height * b.ratio));
  viewer.box = box;
  return box;
}

async function expectSize(viewer, expected) {
  const box = await sizeOf(viewer, expected);
  assert.deepEqual({ css: [box.width, box.height], buffer: box.buffer },
    { css: expected, buffer: expected.map((s) => Math.round(s * box.ratio)) }, `[${viewer.engine}] the window's size`);
}

// The page loaded again at device scale (devicePixelRatio) scale, in the same
// viewport: the canvas's buffer at that density, its CSS size as before.
// Loaded again, because Chromium, given a new scale for the same viewport,
// neither tells the page's resolution media query nor sends a resize, as a
// move to a screen of another density would.
async function atScale(viewer, scale) {
  if (scale === 1) {
    return;
  }
  await viewer.setViewport(800, 600, { scale });
  await viewer.open();
  const box = await poll(() => viewer.canvas(), (b) => b.ratio === scale && b.buffer.join() === [width * scale, height * scale].join());
  assert.deepEqual({ ratio: box.ratio, css: [box.width, box.height], buffer: box.buffer },
    { ratio: scale, css: [width, height], buffer: [width * scale, height * scale] }, `[${viewer.engine}] the window at device scale ${scale}`);
  viewer.box = box;
}

// Each case of these at device scale 1 and, where the engine can set it, 2:
// its name and its options.
function scales(name, { needs = [] } = {}) {
  return [1, 2].map((scale) => ({
    scale,
    name: scale === 1 ? name : `${name}, at device scale ${scale}`,
    options: { needs: scale === 1 ? needs : [...needs, 'deviceScale'] },
  }));
}

// The grip's middle in the page.
async function grip(viewer) {
  const r = await viewer.evaluate(() => document.getElementById('grip').getBoundingClientRect().toJSON());
  return { x: Math.round(r.left + r.width / 2), y: Math.round(r.top + r.height / 2) };
}

// The grip pressed and dragged by dx, dy in a few steps, with the mouse; no
// further than the viewport's edge, where the drivers' pointers stop.
async function dragGrip(viewer, dx, dy) {
  const g = await grip(viewer);
  const [w, h] = await viewer.evaluate(() => [window.innerWidth, window.innerHeight]);
  const to = [Math.max(1, Math.min(g.x + dx, w - 2)), Math.max(1, Math.min(g.y + dy, h - 2))];
  await viewer.tab.mouseMove(g.x, g.y);
  await viewer.press('left');
  for (const part of [1, 2, 3, 4]) {
    await viewer.tab.mouseMove(g.x + Math.round((to[0] - g.x) * part / 4), g.y + Math.round((to[1] - g.y) * part / 4));
  }
  await viewer.release('left');
}

// The window stays centred, so its right edge (and the grip) moves by dx as
// it widens by twice that.
for (const { scale, name, options } of scales('a drag of the grip resizes the window, the flag stretched to it, and the picture still turns')) {
  viewerTest(name, async (viewer) => {
    await atScale(viewer, scale);
    await dragGrip(viewer, 40, 30);
    await expectSize(viewer, [width + 80, height + 30]);
    await viewer.expectView(0, 0);
    await viewer.drag('left', [190, 148], [[210, 165], [230, 183]]);
    await viewer.expectView(35, 40);
    await viewer.key(' ');
    await viewer.expectView(0, 0);
  }, options);
}

viewerTest('a finger on the grip resizes the window', async (viewer) => {
  const g = await grip(viewer);
  const finger = await viewer.tab.touchStart(g.x, g.y);
  for (const part of [1, 2, 3, 4]) {
    await finger.move(g.x - 5 * part, g.y + 5 * part);
  }
  await finger.end();
  await expectSize(viewer, [width - 40, height + 20]);
  await viewer.expectView(0, 0);
}, { needs: ['touch'] });

// Tab from the picture, to the grip.
async function focusGrip(viewer) {
  for (let tries = 0; tries < 4; tries += 1) {
    if (await viewer.evaluate(() => document.activeElement.id === 'grip')) {
      return;
    }
    await viewer.key('Tab');
  }
  assert.fail(`[${viewer.engine}] Tab never reached the grip`);
}

viewerTest('with the grip focused the arrow keys resize the window by 10 px a press, and turn nothing', async (viewer) => {
  await focusGrip(viewer);
  await viewer.key('ArrowRight', 3);
  await viewer.key('ArrowDown', 2);
  await viewer.key('ArrowLeft');
  await viewer.key('ArrowUp');
  await expectSize(viewer, [width + 20, height + 10]);
  await viewer.expectView(0, 0);
  // Back on the picture, the keys turn the flag.
  await viewer.moveTo(160, 138);
  await viewer.press('left');
  await viewer.release('left');
  await viewer.turnTo(35, 35);
});

// Where the window's bar and its grip end, in CSS pixels of the viewport with
// the page scrolled to its top, and the viewport's size.
function barOnPage() {
  const box = (element) => {
    const r = element.getBoundingClientRect();
    return { right: r.right + window.scrollX, bottom: r.bottom + window.scrollY };
  };
  return {
    bar: box(document.querySelector('.bar')),
    grip: box(document.getElementById('grip')),
    viewport: [window.innerWidth, window.innerHeight],
  };
}

viewerTest('the window is never smaller than 100 x 88, nor larger than the page has room for, its bar and grip on the page', async (viewer) => {
  await dragGrip(viewer, -1000, -1000);
  await expectSize(viewer, [100, 88]);
  await viewer.expectView(0, 0);
  await focusGrip(viewer);
  await viewer.key('ArrowLeft');
  await viewer.key('ArrowUp');
  await viewer.expectView(0, 0);
  await expectSize(viewer, [100, 88]);
  // As far as the grip goes, from the least size and then from there in a
  // page that has more room: dragged to the viewport's corner until the
  // window grows no more (the title, wrapped at the least width, is one line
  // again as it widens, and takes the grip up with it).
  for (const [pageWidth, pageHeight] of [[800, 600], [1000, 700]]) {
    await viewer.setViewport(pageWidth, pageHeight);
    let big = await viewer.canvas();
    for (let drags = 0; drags < 4; drags += 1) {
      const was = big;
      await dragGrip(viewer, 1000, 1000);
      big = await poll(() => viewer.canvas(), (b) => b.width !== was.width || b.height !== was.height, 500);
      const on = await viewer.evaluate(barOnPage);
      for (const part of ['bar', 'grip']) {
        assert.ok(on[part].right <= on.viewport[0] && on[part].bottom <= on.viewport[1],
          `[${viewer.engine}] the ${part} runs off the ${on.viewport.join(' x ')} page, to ${on[part].right}, ${on[part].bottom}, with the picture ${big.width} x ${big.height}`);
      }
      if (big.width === was.width && big.height === was.height) {
        break;
      }
    }
    // WebKitGTK scrolls a page taller than its viewport (the hint below the
    // window) while the pointer is held at the viewport's edge, and shows its
    // scrollbar over the picture while the pointer is there.
    await viewer.evaluate(() => window.scrollTo(0, 0));
    await viewer.tab.mouseMove(Math.round(pageWidth / 2), Math.round(pageHeight / 2));
    big = await viewer.canvas();
    const room = await viewer.evaluate(() => [document.documentElement.clientWidth, document.documentElement.scrollWidth, window.innerHeight]);
    assert.ok(big.width > pageWidth - 100 && big.width <= room[0] - 16 && room[1] <= room[0], `[${viewer.engine}] ${big.width} wide in ${room}`);
    assert.ok(big.height > pageHeight - 200 && big.height <= room[2], `[${viewer.engine}] ${big.height} high in ${room[2]}`);
    await expectSize(viewer, [big.width, big.height]);
    await viewer.expectView(0, 0);
  }
});

// The full-screen button, in the bar or (in full screen) the screen's corner.
async function clickFullScreen(viewer) {
  const r = await viewer.evaluate(() => document.getElementById('full-screen').getBoundingClientRect().toJSON());
  await viewer.clickPage(Math.round(r.left + r.width / 2), Math.round(r.top + r.height / 2));
}

// The page in full screen, once its viewport has stopped changing (WebKitGTK
// hides its toolbar a moment after the page is full screen): resolves to the
// viewport's size, which the canvas is then.
function fullScreenState() {
  const canvas = document.querySelector('canvas').getBoundingClientRect();
  return {
    full: document.fullscreenElement === document.getElementById('viewer'),
    size: [window.innerWidth, window.innerHeight],
    canvas: [canvas.width, canvas.height],
  };
}

// The full-screen button's aria-pressed, once it is pressed (true) or not.
async function expectPressed(viewer, pressed) {
  const now = await poll(() => viewer.evaluate(() => document.getElementById('full-screen').getAttribute('aria-pressed')),
    (p) => p === String(pressed));
  assert.equal(now, String(pressed), `[${viewer.engine}] the full-screen button's aria-pressed`);
}

async function enterFullScreen(viewer) {
  await expectPressed(viewer, false);
  await clickFullScreen(viewer);
  const settled = (s) => s.full && s.canvas[0] === s.size[0] && s.canvas[1] === s.size[1];
  let screen = await poll(() => viewer.evaluate(fullScreenState), settled);
  for (let tries = 0; tries < 5 && settled(screen); tries += 1) {
    await new Promise((resolve) => { setTimeout(resolve, 300); });
    const now = await viewer.evaluate(fullScreenState);
    if (JSON.stringify(now) === JSON.stringify(screen)) {
      break;
    }
    screen = await poll(() => viewer.evaluate(fullScreenState), settled);
  }
  assert.ok(screen.full, `[${viewer.engine}] the viewer never went full screen`);
  await expectPressed(viewer, true);
  // Off the button, which shows under the pointer.
  await viewer.tab.mouseMove(Math.round(screen.size[0] / 2), Math.round(screen.size[1] / 2));
  // The picture fills the screen, at its density.
  await expectSize(viewer, screen.size);
  assert.deepEqual([viewer.box.x, viewer.box.y], [0, 0]);
  assert.ok(screen.size[0] > width + 100 && screen.size[1] > height + 100, `[${viewer.engine}] full screen is ${screen.size}`);
}

async function left(viewer) {
  const full = await poll(() => viewer.evaluate(() => document.fullscreenElement !== null), (f) => !f);
  assert.ok(!full, `[${viewer.engine}] the viewer never left full screen`);
  await expectPressed(viewer, false);
}

for (const { scale, name, options } of scales('the full-screen button shows the picture alone at the screen\'s size, and brings back the window\'s size')) {
  viewerTest(name, async (viewer) => {
    await atScale(viewer, scale);
    await focusGrip(viewer);
    await viewer.key('ArrowRight', 2);
    await expectSize(viewer, [width + 20, height]);
    await enterFullScreen(viewer);
    await viewer.expectView(0, 0);
    await viewer.drag('left', [400, 300], [[420, 318], [440, 335]]);
    await viewer.expectView(35, 40);
    await clickFullScreen(viewer);
    await left(viewer);
    await expectSize(viewer, [width + 20, height]);
    await viewer.expectView(35, 40);
  }, options);
}

for (const { scale, name, options } of scales('Escape leaves full screen, and the window has its size again', { needs: ['escapeFullScreen'] })) {
  viewerTest(name, async (viewer) => {
    await atScale(viewer, scale);
    await enterFullScreen(viewer);
    await viewer.expectView(0, 0);
    await viewer.key('Escape');
    await left(viewer);
    await expectSize(viewer, [width, height]);
    await viewer.expectView(0, 0);
  }, options);
}
