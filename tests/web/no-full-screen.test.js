// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Where the page gets no full screen: a browser without the Fullscreen API,
// and a page of another origin that holds the viewer in a frame without
// allow="fullscreen", where the API is there but full screen is refused. In
// both, no full-screen button at all (not drawn, not focusable, not in the
// accessibility tree), and the rest of the page as ever: the flag drawn and
// turned, the grip there.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

// The button and the grip as the page has them, the button asked for the
// focus; and the Fullscreen API as the page finds it.
function controls() {
  const button = document.getElementById('full-screen');
  const grip = document.getElementById('grip');
  const box = button.getBoundingClientRect();
  button.focus();
  return {
    api: typeof Element.prototype.requestFullscreen === 'function',
    enabled: document.fullscreenEnabled,
    hidden: button.hidden,
    display: getComputedStyle(button).display,
    size: [box.width, box.height],
    focused: document.activeElement === button,
    gripShown: !grip.hidden && grip.getBoundingClientRect().width > 0,
  };
}

function expectNoButton(viewer, page) {
  // Display none takes an element out of the layout, the focus order and the
  // accessibility tree alike.
  assert.equal(page.hidden, true, `[${viewer.engine}] the full-screen button is not hidden`);
  assert.equal(page.display, 'none', `[${viewer.engine}] the full-screen button is rendered`);
  assert.deepEqual(page.size, [0, 0], `[${viewer.engine}] the full-screen button takes room on the page`);
  assert.equal(page.focused, false, `[${viewer.engine}] the full-screen button takes the focus`);
  assert.ok(page.gripShown, `[${viewer.engine}] the grip is gone too`);
}

viewerTest('without the Fullscreen API there is no full-screen button, and the flag still turns', async (viewer) => {
  const page = await viewer.evaluate(controls);
  assert.ok(!page.api && !page.enabled, 'the page was given the Fullscreen API after all');
  expectNoButton(viewer, page);
  await viewer.turnTo(-40, 50);
}, { before: ['/__flag-viewer-test__/no-full-screen.js'] });

viewerTest('in a frame of another origin that does not allow full screen there is no full-screen button, and the flag still turns', async (viewer) => {
  const page = await viewer.evaluate(controls);
  assert.ok(page.api && page.enabled === false,
    `[${viewer.engine}] the frame is not refused full screen: the API ${page.api ? 'there' : 'missing'}, fullscreenEnabled ${page.enabled}`);
  expectNoButton(viewer, page);
  await viewer.drag('left', [150, 133], [[170, 150], [190, 168]]);
  await viewer.expectView(35, 40);
  await viewer.key('ArrowLeft', 5);
  await viewer.expectView(35, 35);
}, { framed: true });
