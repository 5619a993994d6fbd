// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// The page's own script, beside emscripten's loader: the canvas that is the
// viewer's window, the focus that takes its keys, the message where there is
// no WebGL, and the service worker that keeps the page for offline visits.
'use strict';

var canvas = document.getElementById('canvas');

// GLUT takes every mouse press on the canvas (and cancels the browser's own
// handling, focus included), so the canvas takes the focus itself; a
// right-button drag is a drag, not a context menu. The focus ring is for the
// keyboard's user, who gets it with the first key or Tab; a mouse's user and a
// page just opened do without.
var quietly = {focusVisible: false};
canvas.addEventListener('mousedown', function () {
  canvas.focus(quietly);
});
canvas.addEventListener('contextmenu', function (event) {
  event.preventDefault();
});
canvas.focus(quietly);

var Module = {
  canvas: canvas,
  // Called by the web glue when the browser gives the canvas no WebGL.
  noWebGL: function () {
    canvas.hidden = true;
    grip.hidden = true;
    fullScreenButton.hidden = true;
    document.getElementById('hint').hidden = true;
    document.getElementById('no-webgl').hidden = false;
  },
};

// The window's size, in CSS pixels, as the grip sets it: the program is told
// of each change (web/mends.js follows the canvas's size). The window stays
// centred, so a drag of the grip by x widens it by 2x and the grip follows the
// pointer.
var viewer = document.getElementById('viewer');
var grip = document.getElementById('grip');
var fullScreenButton = document.getElementById('full-screen');
var size = [canvas.clientWidth, canvas.clientHeight];

// From 100 x 88 up to the room the page has: its width, and its height less
// the rest of the window.
function resize(width, height) {
  var rest = viewer.offsetHeight - canvas.offsetHeight;
  size = [clamp(width, 100, document.documentElement.clientWidth - 16),
    clamp(height, 88, innerHeight - rest - 16)];
  viewer.style.setProperty('--width', size[0] + 'px');
  viewer.style.setProperty('--height', size[1] + 'px');
}
function clamp(value, least, most) {
  return Math.round(Math.max(least, Math.min(value, most)));
}

var dragged = null;
grip.onpointerdown = function (event) {
  if (event.button == 0) {
    event.preventDefault();
    grip.setPointerCapture(event.pointerId);
    dragged = [event.pointerId, event.clientX, event.clientY, size];
  }
};
grip.onpointermove = function (event) {
  if (dragged && event.pointerId == dragged[0]) {
    resize(dragged[3][0] + 2 * (event.clientX - dragged[1]), dragged[3][1] + event.clientY - dragged[2]);
  }
};
grip.onpointerup = grip.onpointercancel = function () {
  dragged = null;
};
// Ten CSS pixels a press; left and up make it smaller.
var steps = {ArrowLeft: [-10, 0], ArrowRight: [10, 0], ArrowUp: [0, -10], ArrowDown: [0, 10]};
grip.onkeydown = function (event) {
  var step = steps[event.key];
  if (step) {
    event.preventDefault();
    resize(size[0] + step[0], size[1] + step[1]);
  }
};

// Full screen: the window alone, its picture at the screen's size, and back
// to the size it had when it leaves, however it leaves. The same button
// leaves it. Without the API there is no button.
if (viewer.requestFullscreen && document.fullscreenEnabled) {
  fullScreenButton.hidden = false;
  fullScreenButton.onclick = function () {
    (document.fullscreenElement ? document.exitFullscreen() : viewer.requestFullscreen()).then(function () {
      canvas.focus(quietly);
    }, console.warn);
  };
  document.onfullscreenchange = function () {
    fullScreenButton.setAttribute('aria-pressed', document.fullscreenElement == viewer);
  };
}

// Offline visits. Without a secure context there is no service worker, and
// the page works as before, online only; a worker that fails to register
// leaves it so too, and says why.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(function (error) {
    console.error('The page will not be kept for visits without a network: ' + error);
  });
}
