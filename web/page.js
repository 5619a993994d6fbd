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
    document.getElementById('no-webgl').hidden = false;
  },
};

// Offline visits. Without a secure context there is no service worker, and
// the page works as before, online only; a worker that fails to register
// leaves it so too, and says why.
if ('serviceWorker' in navigator) {
  navigator.serviceWorker.register('sw.js').catch(function (error) {
    console.error('The page will not be kept for visits without a network: ' + error);
  });
}
