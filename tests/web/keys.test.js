// The keyboard: one degree per arrow press or auto-repeat, angles that are
// never wrapped, and keys that only redraw.
'use strict';

const { describeViewer } = require('./support.js');

const viewerTest = describeViewer();

viewerTest('400 presses of the right arrow turn 400 degrees, and 370 of the left then leave 30', async (viewer) => {
  await viewer.key('ArrowRight', 400);
  await viewer.expectView(0, 400);
  await viewer.key('ArrowLeft', 370);
  await viewer.expectView(0, 30);
});

viewerTest('each arrow turns one degree about its own axis', async (viewer) => {
  await viewer.key('ArrowDown', 35);
  await viewer.key('ArrowUp', 5);
  await viewer.key('ArrowLeft', 25);
  await viewer.expectView(30, -25);
});

viewerTest('a held arrow key turns one degree at each auto-repeat', async (viewer) => {
  for (let i = 0; i < 12; i += 1) {
    await viewer.page.keyboard.down('ArrowDown');
  }
  await viewer.page.keyboard.up('ArrowDown');
  await viewer.expectView(12, 0);
});

viewerTest('space puts the flag back face-on', async (viewer) => {
  await viewer.drag('left', [150, 133], [[190, 170]]);
  await viewer.expectView(37, 40);
  await viewer.key('Space');
  await viewer.expectView(0, 0);
});

// Keys GLUT hands to the program, ordinary and special, that are not space
// or an arrow.
const otherKeys = ['Escape', 'KeyQ', 'KeyA', 'Digit0', 'Enter', 'Tab', 'Backspace', 'F1', 'Home', 'PageDown', 'Shift'];

viewerTest('any other key only redraws the same picture', async (viewer) => {
  await viewer.drag('left', [150, 133], [[170, 158]]);
  await viewer.expectView(25, 20);
  for (const key of otherKeys) {
    const before = (await viewer.counts()).frames;
    await viewer.key(key);
    await viewer.expectRedrawOf(25, 20, before);
  }
  // The page is still the viewer's: nothing above closed or left it.
  await viewer.key('ArrowRight');
  await viewer.expectView(25, 21);
});
