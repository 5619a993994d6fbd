// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page in a browser set to the dark scheme: a dark page round the
// viewer, axe-core finding nothing (contrast included), the edges, the grip
// and the focus rings standing out from what they are drawn on, and the
// picture the program's own, as in the light scheme.
'use strict';

const assert = require('node:assert/strict');
const { axeViolations, describeViewer, expectNonTextContrast, luminance, parseColour } = require('./support.js');

const viewerTest = describeViewer({ launch: { scheme: 'dark' } });

viewerTest('in the dark scheme the page is dark, the flag exact, axe-core finds nothing, and the window\'s edges, grip and focus rings contrast 3:1', async (viewer) => {
  const page = await viewer.evaluate(() => ({
    dark: matchMedia('(prefers-color-scheme: dark)').matches,
    page: getComputedStyle(document.body).backgroundColor,
    text: getComputedStyle(document.querySelector('h1')).color,
  }));
  assert.ok(page.dark, `[${viewer.engine}] the browser is not in the dark scheme`);
  assert.ok(luminance(parseColour(page.page)) < 0.05, `[${viewer.engine}] the page is not dark: ${page.page}`);
  assert.ok(luminance(parseColour(page.text)) > 0.5, `[${viewer.engine}] the title is not light: ${page.text}`);
  assert.deepEqual(await axeViolations(viewer), [], `[${viewer.engine}] axe-core's violations`);
  await viewer.turnTo(30, 30);
  await expectNonTextContrast(viewer, 'dark');
});
