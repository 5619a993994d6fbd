// A browser without the Fullscreen API: no full-screen button at all (not
// drawn, not focusable, not in the accessibility tree), and the rest of the
// page as ever: the flag drawn and turned, the grip there.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer({ before: ['/__flag-viewer-test__/no-full-screen.js'] });

viewerTest('without the Fullscreen API there is no full-screen button, and the flag still turns', async (viewer) => {
  const page = await viewer.evaluate(() => {
    const button = document.getElementById('full-screen');
    const grip = document.getElementById('grip');
    const box = button.getBoundingClientRect();
    button.focus();
    return {
      api: typeof Element.prototype.requestFullscreen === 'function' || document.fullscreenEnabled === true,
      hidden: button.hidden,
      display: getComputedStyle(button).display,
      size: [box.width, box.height],
      focused: document.activeElement === button,
      gripShown: !grip.hidden && grip.getBoundingClientRect().width > 0,
    };
  });
  assert.equal(page.api, false, 'the page was given the Fullscreen API after all');
  // Display none takes an element out of the layout, the focus order and the
  // accessibility tree alike.
  assert.equal(page.hidden, true, 'the full-screen button is not hidden');
  assert.equal(page.display, 'none', 'the full-screen button is rendered');
  assert.deepEqual(page.size, [0, 0], 'the full-screen button takes room on the page');
  assert.equal(page.focused, false, 'the full-screen button takes the focus');
  assert.ok(page.gripShown, 'the grip is gone too');
  await viewer.turnTo(-40, 50);
});
