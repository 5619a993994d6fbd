// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// A browser with no WebGL to give (turned off in its settings, or no GL
// driver): a message stands where the canvas would be, says what is missing
// and what the visitor can do, and nothing fails on the page.
'use strict';

const assert = require('node:assert/strict');
const { describeViewer } = require('./support.js');

const viewerTest = describeViewer({ launch: { webgl: false } });

viewerTest('without WebGL a message says what is missing and what to do, and nothing fails', async (viewer) => {
  // The module has run as far as it can once the page has its title.
  await viewer.waitFor(() => document.title === 'Showing National Flag');
  const page = await viewer.evaluate(() => {
    const message = document.getElementById('no-webgl');
    const box = message.getBoundingClientRect();
    return {
      webgl: document.createElement('canvas').getContext('webgl') !== null,
      text: message.innerText,
      shown: !message.hidden && box.width > 0 && box.height > 0,
    };
  });
  const canvas = await viewer.canvas();
  assert.equal(page.webgl, false, 'the browser gives WebGL after all');
  assert.ok(page.shown, 'no message is shown');
  assert.equal(canvas.width, 0, 'an empty canvas is shown');
  assert.match(page.text, /WebGL/);
  assert.match(page.text, /another browser/);
}, { flag: false });
