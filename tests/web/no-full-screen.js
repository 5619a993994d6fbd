// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Put into the page ahead of its own scripts by the tests' server: the
// browser as one without the Fullscreen API (an older one, or an embedding
// that gives none), whatever the engine under test has.
'use strict';

(() => {
  for (const name of ['requestFullscreen', 'webkitRequestFullscreen', 'webkitRequestFullScreen', 'mozRequestFullScreen']) {
    delete Element.prototype[name];
  }
  for (const name of ['exitFullscreen', 'webkitExitFullscreen', 'mozCancelFullScreen']) {
    delete Document.prototype[name];
  }
  Object.defineProperty(Document.prototype, 'fullscreenEnabled', { configurable: true, get: () => false });
})();
