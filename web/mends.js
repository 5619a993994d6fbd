// SPDX-FileCopyrightText: The flag-viewer authors
// SPDX-License-Identifier: MIT

// Mends for the gaps the viewer meets in emscripten's GLUT and in its
// emulation of OpenGL 1.x immediate mode, linked with --js-library. Debian's
// emscripten 3.1.6, 3.1.69 and 6.0.5 are known here; each mend is linked only
// where that emscripten's code shows the gap it is for:
// - in all three: GL_POLYGON, a colour for every vertex, glutGet's double
//   buffer, the motion's position, pointer positions in CSS pixels, the
//   buffer's density, touch, Tab, the context lost and restored, no WebGL,
//   and the emulation's notices;
// - in 6.0.5 alone: GLUT.onResize, which sizes the buffer to CSS pixels.
// What differs besides is where the internals live: the main loop
// (Browser.mainLoop in 3.1.6, MainLoop after), the GL functions (glX, with
// emscripten_glX a copy in 3.1.6 and a name for it in 3.1.69; emscripten_glX,
// with glX a name for it, in 6.0.5), and Module.ctx (Module['ctx'] in 6.0.5).
//
// Emscripten reads this file after its own libraries, into the same table of
// library symbols, when it links the page; no generated file is touched.
//
// A mend of a library function keeps emscripten's own definition under the
// name upstream_<name> and puts a small function in front of it (mend, below),
// so emscripten's code is neither copied nor edited, and each such mend does
// no harm once a later emscripten has closed the gap itself. Four pieces are
// not library functions but methods of the state objects GLUT and Browser,
// which glutInit adds to the window as listeners or GLUT's handlers call by
// name, and are set in those objects themselves:
// - GLUT.onMousemove, replaced whole: it hands the motion callbacks the
//   position before the event, having read the event's own in its middle,
//   where nothing run before or after it can change what it hands on;
// - Browser.calculateMouseEvent, replaced whole: all it does is set the
//   pointer's position and movement, and each is computed here in other
//   units (CSS pixels, not the drawing buffer's), so that anything run after
//   it would have to compute every one of them again;
// - GLUT.touchHandler, emptied: glutInit adds it to the window, where a
//   touch's listener is passive and cannot cancel the touch, and it makes
//   mouse events of its own from each touch; the canvas's own listener takes
//   the touches instead, and anything left here would take each a second time;
// - GLUT.onKeydown, kept, and put behind a function of its own as a mend of
//   a function is, which hands it Tab with a default it cannot cancel.
// The first three override whatever a later emscripten ships under their
// names, so each is set only where emscripten's own still has the gap.
// Every internal of emscripten's that the mends rely on is checked here as
// the page is linked (relies and does, below), so that one a later
// emscripten has renamed, dropped or changed fails the build, by name,
// rather than linking a page that quietly misbehaves.
(function () {
  var library = LibraryManager.library;
  var mends = {};

  function fail(what) {
    throw new Error('web/mends.js: ' + what + '; the web glue relies on it, and needs mending for this emscripten');
  }

  // Each of names is a member of emscripten's owner, named ownerName.
  function relies(owner, ownerName, names) {
    names.forEach(function (name) {
      if (!owner || !(name in owner)) {
        fail('emscripten has no ' + ownerName + '.' + name);
      }
    });
  }

  // Emscripten's code named codeName (a function, or code it runs as it
  // starts) still does what pattern finds in its source, which said says.
  function does(code, codeName, pattern, said) {
    if (code === undefined || !pattern.test(String(code))) {
      fail('emscripten\'s ' + codeName + ' no longer ' + said);
    }
  }

  // Whether emscripten's code named codeName still has the gap a mend is for:
  // true where gapPattern finds it in its source, false where closedPattern
  // finds the fix instead (that emscripten gets no mend), and a stop, naming
  // it, where neither does, as the code is in a shape the glue does not know.
  function gap(code, codeName, gapPattern, closedPattern, said) {
    var source = code === undefined ? '' : String(code);
    if (gapPattern.test(source)) {
      return true;
    }
    if (closedPattern.test(source)) {
      return false;
    }
    fail('emscripten\'s ' + codeName + ' is in a shape the web glue does not know (it ' + said + ' no longer)');
  }

  // A method of one of emscripten's objects as a function of its own, to be
  // linked as a library symbol: emscripten 3.1.69 and 6.0.5 write such
  // methods in the shorthand (init() {...}), which is no expression until it
  // is a named function's.
  function asFunction(method) {
    var source = String(method);
    if (!/^(async\s+)?(function\b|\(|[\w$]+\s*=>)/.test(source)) {
      source = 'function ' + source;
    }
    return eval('(' + source + ')');
  }

  relies(library.$GLUT, 'GLUT', ['onMousemove', 'touchHandler', 'onKeydown', 'saveModifiers', 'buttons',
    'mouseFunc', 'motionFunc', 'passiveMotionFunc', 'keyboardFunc']);
  relies(library, 'its library', ['$GLUT__deps']);
  relies(library.$Browser, 'Browser', ['calculateMouseEvent', 'mouseX', 'mouseY', 'mouseMovementX',
    'mouseMovementY', 'createContext', 'moduleContextCreatedCallbacks']);
  relies(library.$GLImmediate, 'GLImmediate', ['rendererComponents', 'COLOR', 'VERTEX', 'mode']);
  relies(library.$GL, 'GL', ['makeContextCurrent', 'registerContext', 'deleteContext']);
  // GL.currentContext is no declared member of GL's: it is set (or set null)
  // as a context is made current, to the record registerContext makes.
  does(library.$GL.makeContextCurrent, 'GL.makeContextCurrent', /GL\.currentContext\s*=/,
    'keeps the current context in GL.currentContext');
  does(library.$GL.registerContext, 'GL.registerContext', /\bhandle\b[^]*\battributes\s*:/,
    'records each context\'s handle and the attributes it was asked for');
  does(library.$Browser.createContext, 'Browser.createContext', /Module(\.ctx\b|\[['"]ctx['"]\])/,
    'keeps the context it made in Module.ctx, to hand back instead of making another');

  // What asks, before each frame, whether to draw it. In emscripten 3.1.6 the
  // main loop is Browser.mainLoop, which asks Module.preMainLoop itself; in
  // 3.1.69 and 6.0.5 it is a library object of its own, MainLoop, which asks every
  // function in its list preMainLoop, and reads Module.preMainLoop only once,
  // at start-up, before the window exists.
  if (library.$MainLoop) {
    relies(library.$MainLoop, 'MainLoop', ['runIter', 'preMainLoop']);
    does(library.$MainLoop.runIter, 'MainLoop.runIter', /MainLoop\.preMainLoop\b[^]*===?\s*false/,
      'asks each of MainLoop.preMainLoop before each frame whether to draw it');
    relies(library, 'its library', ['$registerPreMainLoop']);
    does(library.$registerPreMainLoop, 'registerPreMainLoop', /MainLoop\.preMainLoop\.push/,
      'adds to MainLoop.preMainLoop');
    mends.$drawOnlyWhile__deps = ['$registerPreMainLoop'];
    mends.$drawOnlyWhile = function (drawing) {
      registerPreMainLoop(drawing);
    };
  } else if (library.$Browser && library.$Browser.mainLoop) {
    does(library.$Browser.mainLoop.runIter, 'Browser.mainLoop.runIter', /Module\[['"]preMainLoop['"]\]\(\)/,
      'asks Module.preMainLoop before each frame whether to draw it');
    mends.$drawOnlyWhile = function (drawing) {
      if (Module['preMainLoop']) {
        throw new Error('web/mends.js: the page has a Module.preMainLoop of its own, which the web glue would overwrite');
      }
      Module['preMainLoop'] = drawing;
    };
  } else {
    fail('emscripten has neither MainLoop nor Browser.mainLoop');
  }
  does(library.$GLImmediate__postset, 'GLImmediate\'s start-up', /moduleContextCreatedCallbacks[^]*GLImmediate\.init\(\)/,
    'starts the emulation afresh on each new context');

  // Emscripten's definition of a function, kept as $upstream_<name> with its
  // dependencies, and the mend's own function put in its place. A GL function
  // is also reachable as emscripten_<name>: in 3.1.6 a copy of it (pointed
  // at the mend as well), in 3.1.69 a name that stands for it, or else the
  // function itself, with <name> standing for it (6.0.5).
  function mend(name, deps, replacement) {
    var names = [name, 'emscripten_' + name].filter(function (each) {
      return typeof library[each] == 'function';
    });
    if (!names.length) {
      fail('emscripten has no library function ' + name);
    }
    mends['$upstream_' + name] = library[names[0]];
    mends['$upstream_' + name + '__deps'] = library[names[0] + '__deps'] || [];
    names.forEach(function (mended) {
      mends[mended] = replacement;
      mends[mended + '__deps'] = ['$upstream_' + name].concat(deps);
    });
  }

  // GL_POLYGON (9) is refused when the batch is drawn ("unsupported immediate
  // mode 9"), and the rest of the frame is lost. A GL polygon is convex, and a
  // convex polygon is exactly the triangle fan through its vertices in order.
  if (gap(library.$GLImmediate.flush, 'GLImmediate.flush', /mode\s*!=\s*7\s*\)\s*(throw|abort)\b/,
      /mode\s*==\s*(9|0x9)\b/, 'refuses every mode above GL_QUADS')) {
    mend('glBegin', [], function (mode) {
      upstream_glBegin(mode == 0x9 /* GL_POLYGON */ ? 0x6 /* GL_TRIANGLE_FAN */ : mode);
    });
  }

  // Within one glBegin/glEnd batch the emulation lays out every vertex alike:
  // once a colour is given in the batch, it reads a colour beside every
  // vertex. A colour given once for several vertices (the field's four
  // corners, then the canton's) leaves the later vertices without one, the
  // layout slips, and the quads come out scrambled. So once a batch has a
  // colour, a vertex given without one of its own gets the current colour
  // again, as GL would use it.
  // The colour last given, in a batch or out of one.
  mends.$currentColour = {rgba: [1, 1, 1, 1]};
  mend('glColor4f', ['$currentColour'], function (r, g, b, a) {
    currentColour.rgba = [r, g, b, a];
    upstream_glColor4f(r, g, b, a);
  });
  mends.$colourEveryVertex__deps = ['$GLImmediate', '$currentColour', '$upstream_glColor4f'];
  mends.$colourEveryVertex = function () {
    var given = GLImmediate.rendererComponents;
    var colours = given[GLImmediate.COLOR];
    if (GLImmediate.mode >= 0 && colours && colours == given[GLImmediate.VERTEX]) {
      var c = currentColour.rgba;
      upstream_glColor4f(c[0], c[1], c[2], c[3]);
    }
  };
  mend('glVertex2f', ['$colourEveryVertex'], function (x, y) {
    colourEveryVertex();
    upstream_glVertex2f(x, y);
  });
  mend('glVertex3f', ['$colourEveryVertex'], function (x, y, z) {
    colourEveryVertex();
    upstream_glVertex3f(x, y, z);
  });
  mend('glVertex4f', ['$colourEveryVertex'], function (x, y, z, w) {
    colourEveryVertex();
    upstream_glVertex4f(x, y, z, w);
  });

  // glutGet throws for anything it does not know, GLUT_WINDOW_DOUBLEBUFFER
  // among them. A WebGL canvas shows a frame only once the callback that drew
  // it has returned, as a swap of buffers would. (The viewer asks GLUT for
  // nothing, so this one is linked only into a program that calls glutGet.)
  if (gap(library.glutGet, 'glutGet', /not implemented/, /\b(0x73|115)\b/, 'throws for what it does not know')) {
    mend('glutGet', [], function (type) {
      return type == 0x73 /* GLUT_WINDOW_DOUBLEBUFFER */ ? 1 : upstream_glutGet(type);
    });
  }

  // GLUT hands the motion callbacks the pointer's previous position, not the
  // one the event reports, so a drag lags one event behind: a single move
  // turns the flag not at all. This is the same handler, handing on the new
  // position.
  if (gap(library.$GLUT.onMousemove, 'GLUT.onMousemove', /motionFunc[^;]*\(\s*lastX\s*,\s*lastY\s*\)/,
      /motionFunc[^;]*\(\s*newX\s*,\s*newY\s*\)/, 'hands the motion callbacks the position before the event')) {
    library.$GLUT.onMousemove = mendedOnMousemove;
  }
  function mendedOnMousemove(event) {
    var lastX = Browser.mouseX;
    var lastY = Browser.mouseY;
    Browser.calculateMouseEvent(event);
    var newX = Browser.mouseX;
    var newY = Browser.mouseY;
    if (newX == lastX && newY == lastY) return;
    if (GLUT.buttons == 0 && event.target == Module['canvas'] && GLUT.passiveMotionFunc) {
      event.preventDefault();
      GLUT.saveModifiers(event);
      {{{ makeDynCall('vii', 'GLUT.passiveMotionFunc') }}}(newX, newY);
    } else if (GLUT.buttons != 0 && GLUT.motionFunc) {
      event.preventDefault();
      GLUT.saveModifiers(event);
      {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(newX, newY);
    }
  }

  // --- The window on screens of every density ------------------------------
  // GLUT's window is the size the program asks for in CSS pixels, the pixels
  // the visitor sees and moves (style.css gives the canvas that size). Its
  // drawing buffer, and so every size GLUT hands the program, has
  // devicePixelRatio times as many each way, so that the picture's edges are as
  // sharp as the screen; when the ratio changes (the browser's zoom, another
  // screen), the buffer follows and the program is told its new size.
  mends.$webWindow = {width: 0, height: 0};
  mends.$bufferSize = function (size) {
    return Math.round(size * (window.devicePixelRatio || 1));
  };
  // A change of density shows as a change of the resolution media feature,
  // and (as browsers emulating a device report it at times) as a resize.
  mends.$followRatio__deps = ['$webWindow', '$bufferSize', 'glutReshapeWindow'];
  mends.$followRatio = function () {
    function follow() {
      var canvas = Module['canvas'];
      var width = bufferSize(webWindow.width);
      var height = bufferSize(webWindow.height);
      if (width != canvas.width || height != canvas.height) {
        _glutReshapeWindow(width, height);
      }
    }
    function watch() {
      window.matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)').addEventListener('change', function () {
        follow();
        watch();
      }, {once: true});
    }
    watch();
    window.addEventListener('resize', follow);
    // The page resizes the window by the canvas's CSS size (its grip, full
    // screen): the program is told the new size as a desktop window's is.
    if (typeof ResizeObserver == 'function') {
      new ResizeObserver(function (entries) {
        var box = entries[entries.length - 1].contentRect;
        var width = Math.round(box.width);
        var height = Math.round(box.height);
        if (width > 0 && height > 0) {
          webWindow.width = width;
          webWindow.height = height;
          follow();
        }
      }).observe(Module['canvas']);
    }
  };
  mend('glutInitWindowSize', ['$webWindow', '$bufferSize', '$followRatio'], function (width, height) {
    webWindow.width = width;
    webWindow.height = height;
    upstream_glutInitWindowSize(bufferSize(width), bufferSize(height));
    followRatio();
  });

  // In emscripten 6.0.5, GLUT sizes the canvas's buffer to the canvas's CSS
  // size (GLUT.onResize) as the main loop starts and at each resize of the
  // browser's window, which would undo the buffer's density. Here it is the
  // window's size at the screen's density instead; the start's call (which
  // has no event) reshapes always, as glutMainLoop does before the first
  // frame, and a resize only when the size has changed.
  if ('onResize' in library.$GLUT) {
    does(library.$GLUT.onResize, 'GLUT.onResize', /setCanvasSize\(\s*canvas\.clientWidth/,
      'sizes the canvas\'s buffer to its CSS size');
    library.$GLUT__deps.push('$webWindow', '$bufferSize', 'glutReshapeWindow');
    library.$GLUT.onResize = function (event) {
      var canvas = Module['canvas'];
      var width = bufferSize(webWindow.width);
      var height = bufferSize(webWindow.height);
      if (!event || width != canvas.width || height != canvas.height) {
        _glutReshapeWindow(width, height);
      }
    };
  }

  // Emscripten scales pointer positions to drawing-buffer pixels; GLUT's
  // window pixels are CSS pixels here, so that a drag turns the flag one
  // degree per pixel the pointer moves on screen, at every density. (No
  // pointer lock: the viewer never asks for one.)
  library.$Browser.calculateMouseEvent = function (event) {
    var rect = Module['canvas'].getBoundingClientRect();
    var x = event.clientX - rect.left;
    var y = event.clientY - rect.top;
    Browser.mouseMovementX = x - Browser.mouseX;
    Browser.mouseMovementY = y - Browser.mouseY;
    Browser.mouseX = x;
    Browser.mouseY = y;
  };

  // --- Touch -----------------------------------------------------------------
  // GLUT listens for touches on the window, where browsers make listeners
  // passive: the browser takes the gesture (scrolling, zooming) and GLUT's
  // attempt to cancel it is refused with a console error. The canvas listens
  // itself instead, and cancels each touch, so that the page neither scrolls
  // nor zooms and no mouse events are made up from the touch. A finger is a
  // mouse button: the first press starts a drag, a second finger re-anchors it
  // at its own point, as a second button does, and the lifting (or the
  // cancelling) of any finger ends it. A double tap is the space bar, which a
  // touch screen lacks.
  library.$GLUT.touchHandler = function () {};
  mends.$fingers = {
    buttons: {},      // GLUT button of each finger down, by touch identifier
    moving: null,     // the identifier of the finger whose motion is the drag's
    tapStart: null,   // {x, y, time} of a lone finger's touch, while it may be a tap
    lastTap: null,    // {x, y, time} of the last tap's end, while a second may follow
    // A tap moves less than tapDistance CSS pixels and lasts less than
    // doubleTapTime ms; a double tap is two that end less than twice that
    // apart, less than three times tapDistance from each other.
    tapDistance: 10,
    doubleTapTime: 300
  };
  mends.$onTouch__deps = ['$GLUT', '$fingers'];
  mends.$onTouch = function (event) {
    // A cancelled touch cannot be cancelled again.
    if (event.cancelable) {
      event.preventDefault();
    }
    GLUT.saveModifiers(event);
    var rect = Module['canvas'].getBoundingClientRect();
    for (var i = 0; i < event.changedTouches.length; i++) {
      var touch = event.changedTouches[i];
      var id = touch.identifier;
      var x = touch.clientX - rect.left;
      var y = touch.clientY - rect.top;
      if (event.type == 'touchstart') {
        var down = Object.keys(fingers.buttons).length;
        // Left, then right, then middle: any button turns the flag alike.
        var button = [0, 2, 1][Math.min(down, 2)];
        fingers.buttons[id] = button;
        fingers.moving = id;
        fingers.tapStart = down ? null : {x: x, y: y, time: event.timeStamp};
        GLUT.buttons |= 1 << button;
        Browser.mouseX = x;
        Browser.mouseY = y;
        if (GLUT.mouseFunc) {
          {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(button, 0 /* GLUT_DOWN */, x, y);
        }
      } else if (!(id in fingers.buttons)) {
        continue;
      } else if (event.type == 'touchmove') {
        if (fingers.tapStart && Math.hypot(x - fingers.tapStart.x, y - fingers.tapStart.y) > fingers.tapDistance) {
          fingers.tapStart = null;
        }
        if (id == fingers.moving && (x != Browser.mouseX || y != Browser.mouseY)) {
          Browser.mouseX = x;
          Browser.mouseY = y;
          if (GLUT.motionFunc) {
            {{{ makeDynCall('vii', 'GLUT.motionFunc') }}}(x, y);
          }
        }
      } else {
        var lifted = fingers.buttons[id];
        delete fingers.buttons[id];
        if (id == fingers.moving) {
          fingers.moving = null;
        }
        GLUT.buttons &= ~(1 << lifted);
        if (GLUT.mouseFunc) {
          {{{ makeDynCall('viiii', 'GLUT.mouseFunc') }}}(lifted, 1 /* GLUT_UP */, x, y);
        }
        var start = fingers.tapStart;
        fingers.tapStart = null;
        var tapped = event.type == 'touchend' && start && event.timeStamp - start.time < fingers.doubleTapTime;
        var last = fingers.lastTap;
        fingers.lastTap = tapped ? {x: x, y: y, time: event.timeStamp} : null;
        if (tapped && last && event.timeStamp - last.time < 2 * fingers.doubleTapTime &&
            Math.hypot(x - last.x, y - last.y) < 3 * fingers.tapDistance) {
          fingers.lastTap = null;
          if (GLUT.keyboardFunc) {
            {{{ makeDynCall('viii', 'GLUT.keyboardFunc') }}}(32 /* space */, x, y);
          }
        }
      }
    }
  };
  mend('glutInit', ['$onTouch'], function (argcp, argv) {
    upstream_glutInit(argcp, argv);
    ['touchstart', 'touchmove', 'touchend', 'touchcancel'].forEach(function (type) {
      Module['canvas'].addEventListener(type, onTouch, {passive: false});
    });
  });

  // --- The emulation's notices ----------------------------------------------
  // The GL emulation announces itself as it starts and on each new context
  // ("WARNING: using emscripten GL emulation ...", GLEmulation.init and
  // GLImmediate.init), which says nothing about the page. In emscripten 6.0.5
  // the first comes before emscripten has taken the page's own printErr,
  // so the page could not quiet it: the notices are left out here, and
  // whatever else emscripten reports still goes to the console.
  // (The objects themselves are never handed on, which would keep the Closure
  // pass from shortening and dropping their members.)
  mends.$withoutNotices = function (start) {
    var report = err;
    err = function (text) {
      if (!/^WARNING: using emscripten GL /.test(String(text))) {
        report(text);
      }
    };
    try {
      start();
    } finally {
      err = report;
    }
  };
  relies(library.$GLEmulation, 'GLEmulation', ['init']);
  does(library.$GLEmulation.init, 'GLEmulation.init', /\berr\(\s*['"]WARNING: using emscripten GL emulation/,
    'announces the emulation through err');
  does(library.$GLImmediate.init, 'GLImmediate.init', /\berr\(\s*['"]WARNING: using emscripten GL immediate/,
    'announces the immediate mode\'s emulation through err');
  mends.$upstreamGLEmulationInit = asFunction(library.$GLEmulation.init);
  (library.$GLEmulation__deps = library.$GLEmulation__deps || []).push('$upstreamGLEmulationInit', '$withoutNotices');
  library.$GLEmulation.init = function () {
    withoutNotices(upstreamGLEmulationInit);
  };
  mends.$upstreamGLImmediateInit = asFunction(library.$GLImmediate.init);
  (library.$GLImmediate__deps = library.$GLImmediate__deps || []).push('$upstreamGLImmediateInit', '$withoutNotices');
  library.$GLImmediate.init = function () {
    withoutNotices(upstreamGLImmediateInit);
  };

  // --- Tab -------------------------------------------------------------------
  // GLUT cancels every key it hands the program, Tab among them, so the
  // keyboard could never leave the canvas, nor reach it. Tab still goes to the
  // program, and then moves the focus as on any page.
  mends.$upstreamOnKeydown = library.$GLUT.onKeydown;
  library.$GLUT__deps.push('$upstreamOnKeydown');
  library.$GLUT.onKeydown = function (event) {
    // Every key is the program's but those a control of the page takes
    // itself (its data-keys, as key codes): Enter and space on a button, the
    // arrows on the window's grip.
    var own = event.target && event.target.getAttribute && event.target.getAttribute('data-keys');
    if (own && own.split(' ').indexOf(String(event.keyCode)) >= 0) {
      return;
    }
    if (event.keyCode != 9 /* Tab */) {
      upstreamOnKeydown(event);
      return;
    }
    upstreamOnKeydown({
      'keyCode': event.keyCode,
      'shiftKey': event.shiftKey,
      'ctrlKey': event.ctrlKey,
      'altKey': event.altKey,
      'metaKey': event.metaKey,
      preventDefault: function () {}
    });
  };

  // --- The GL context: lost, restored, or never there -----------------------
  // Browsers take a page's WebGL context away when their GPU process
  // restarts, and phones do it to background tabs. While it is lost, no frame
  // is drawn (GL calls on a lost context draw nothing, and the emulation's
  // shaders would fail). Once it is back, the window's GL starts over as at
  // start-up: a context made as glutCreateWindow made it, on which emscripten
  // makes its own objects again and the emulation starts afresh (its matrices
  // back to identity: Browser.createContext runs GLImmediate.init for every
  // new context); the one piece of context state the program sets at start-up
  // alone, the clear colour, set again; and then, as glutMainLoop does before
  // the first frame, a reshape at the window's size, in which the program sets
  // its projection and viewport, and a redisplay, in which it sets its
  // modelview from its angles. So the frame is drawn again at the same angles.
  mends.$webContext = {lost: false, clearColour: [0, 0, 0, 0], attributes: null};
  mend('glClearColor', ['$webContext'], function (r, g, b, a) {
    webContext.clearColour = [r, g, b, a];
    upstream_glClearColor(r, g, b, a);
  });
  mends.$watchContext__deps = ['$webContext', '$GL', '$Browser', '$drawOnlyWhile', 'glutReshapeWindow',
    '$upstream_glClearColor'];
  mends.$watchContext = function (canvas) {
    drawOnlyWhile(function () {
      return !webContext.lost;
    });
    // What glutCreateWindow asked of the context it has just made.
    webContext.attributes = GL.currentContext.attributes;
    canvas.addEventListener('webglcontextlost', function (event) {
      // Without this the browser never gives the context back.
      event.preventDefault();
      webContext.lost = true;
    });
    canvas.addEventListener('webglcontextrestored', function () {
      // The lost context let go, if emscripten still has it as its current
      // one, and Module.ctx too, which Browser.createContext would otherwise
      // hand back instead of making a new one.
      if (GL.currentContext) {
        GL.deleteContext(GL.currentContext.handle);
      }
      // (Emscripten 3.1.x names it Module.ctx and 6.0.5 Module['ctx'], which
      // the Closure pass tells apart.)
      Module.ctx = null;
      Module['ctx'] = null;
      if (!Browser.createContext(canvas, true, true, webContext.attributes)) {
        return;
      }
      var c = webContext.clearColour;
      upstream_glClearColor(c[0], c[1], c[2], c[3]);
      webContext.lost = false;
      _glutReshapeWindow(canvas.width, canvas.height);
    });
  };

  // The window's title stays in GLUT: the page's title is the window's title.
  // A browser with no WebGL to give gets a message in the canvas's place, and
  // the program stops there, quietly, as it cannot draw. (A browser with WebGL
  // turned off may lack even its interface, which emscripten's context
  // creation would then trip over.)
  mend('glutCreateWindow', ['$watchContext'], function (title) {
    document.title = UTF8ToString(title);
    var id = typeof WebGLRenderingContext != 'undefined' && upstream_glutCreateWindow(title);
    if (!id) {
      Module['noWebGL']();
      throw 'unwind';
    }
    watchContext(Module['canvas']);
    return id;
  });

  mergeInto(library, mends);
})();
