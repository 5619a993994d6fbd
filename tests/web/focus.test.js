// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The canvas after the page has lost the focus and got it back: by another
// tab in front of it, or by a click outside the canvas.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('keys and drags work again after another tab was in front', async (viewer) => {
  await viewer.turnTo(30, 30);
  const losses = await viewer.focusLosses();
  const other = await viewer.openTabInFront();
  // Where only a tab in front runs the driver's script, the page is asked
  // once it is back whether it lost the focus while it was behind.
  if (viewer.can('scriptBehind')) {
    assert.ok(!(await viewer.hasFocus()), 'the page kept the focus');
  }
  await viewer.bringToFront();
  assert.ok((await viewer.focusLosses()) > losses, 'the page never lost the focus to the other tab');
  await viewer.key('ArrowDown', 4);
  await viewer.expectView(34, 30);
  await viewer.drag('left', [150, 133], [[160, 140]]);
  await viewer.expectView(41, 40);
  await other.close();
});

viewerTest('keys and drags work again after a click outside the canvas', async (viewer) => {
  await viewer.clickPage(600, 500);
  await viewer.drag('right', [100, 140], [[140, 110]]);
  await viewer.expectView(-30, 40);
  await viewer.key('ArrowUp', 10);
  await viewer.expectView(-40, 40);
});
