// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The keyboard: one degree per arrow press or auto-repeat, angles that are
// never wrapped, and keys that only redraw.
'use strict';

const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('400 presses of the right arrow turn 400 degrees, and 370 of the left then leave 30', async (viewer) => {
  await viewer.turnTo(40, 0);
  await viewer.key('ArrowRight', 400);
  await viewer.expectView(40, 400);
  await viewer.key('ArrowLeft', 370);
  await viewer.expectView(40, 30);
});

viewerTest('each arrow turns one degree about its own axis', async (viewer) => {
  await viewer.key('ArrowDown', 45);
  await viewer.key('ArrowUp', 5);
  await viewer.key('ArrowLeft', 45);
  await viewer.key('ArrowRight', 5);
  await viewer.expectView(40, -40);
});

viewerTest('a held arrow key turns one degree at each auto-repeat', async (viewer) => {
  await viewer.turnTo(30, 35);
  // The first down is the press, the rest its auto-repeats.
  for (let i = 0; i < 12; i += 1) {
    await viewer.keyDown('ArrowDown');
  }
  await viewer.keyUp('ArrowDown');
  await viewer.expectView(42, 35);
}, { needs: ['autoRepeat'] });

viewerTest('space puts the flag back face-on', async (viewer) => {
  await viewer.drag('left', [150, 133], [[190, 170]]);
  await viewer.expectView(37, 40);
  await viewer.key(' ');
  await viewer.expectView(0, 0);
});

// Keys GLUT hands to the program, ordinary and special, that are not space
// or an arrow.
const otherKeys = ['Escape', 'q', 'a', '0', 'Enter', 'Tab', 'Backspace', 'F1', 'Home', 'PageDown', 'Shift'];

viewerTest('any other key only redraws the same picture', async (viewer) => {
  await viewer.drag('left', [150, 133], [[190, 168]]);
  await viewer.expectView(35, 40);
  for (const key of otherKeys) {
    const before = (await viewer.counts()).frames;
    await viewer.key(key);
    await viewer.expectRedrawOf(35, 40, before);
  }
  // The page is still the viewer's: nothing above closed or left it.
  await viewer.key('ArrowRight', 3);
  await viewer.expectView(35, 43);
});
