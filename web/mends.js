// Mends for the gaps the viewer meets in emscripten's GLUT and in its
// emulation of OpenGL 1.x immediate mode (as of emscripten 3.1.6), linked
// with --js-library.
//
// Emscripten reads this file after its own libraries, into the same table of
// library symbols, when it links the page; no generated file is touched. Each
// mend of a function keeps emscripten's own definition under the name
// upstream_<name> and puts a small function in front of it, so emscripten's
// code is neither copied nor edited, and each such mend does no harm once a
// later emscripten has closed the gap itself. The motion handler is the one
// piece replaced whole (at the end), as it is not a library function.
(function () {
  var library = LibraryManager.library;
  var mends = {};

  // Emscripten's definition of a function, kept as $upstream_<name> with its
  // dependencies, and the mend's own function put in its place. Emscripten's
  // GL functions call one another through emscripten_<name> copies, which
  // are pointed at the mend as well.
  function mend(name, deps, replacement) {
    mends['$upstream_' + name] = library[name];
    mends['$upstream_' + name + '__deps'] = library[name + '__deps'] || [];
    [name, 'emscripten_' + name].forEach(function (mended) {
      if (mended == name || mended in library) {
        mends[mended] = replacement;
        mends[mended + '__deps'] = ['$upstream_' + name].concat(deps);
      }
    });
  }

  // GL_POLYGON (9) is refused when the batch is drawn ("unsupported immediate
  // mode 9"), and the rest of the frame is lost. A GL polygon is convex, and a
  // convex polygon is exactly the triangle fan through its vertices in order.
  mend('glBegin', [], function (mode) {
    upstream_glBegin(mode == 0x9 /* GL_POLYGON */ ? 0x6 /* GL_TRIANGLE_FAN */ : mode);
  });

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
  mend('glutGet', [], function (type) {
    return type == 0x73 /* GLUT_WINDOW_DOUBLEBUFFER */ ? 1 : upstream_glutGet(type);
  });

  // GLUT hands the motion callbacks the pointer's previous position, not the
  // one the event reports, so a drag lags one event behind: a single move
  // turns the flag not at all. GLUT's handler is a method of its state
  // object, which glutInit registers with the window; this is the same
  // handler, handing on the new position.
  library.$GLUT.onMousemove = function (event) {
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
  };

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
  };
  mend('glutInitWindowSize', ['$webWindow', '$bufferSize', '$followRatio'], function (width, height) {
    webWindow.width = width;
    webWindow.height = height;
    upstream_glutInitWindowSize(bufferSize(width), bufferSize(height));
    followRatio();
  });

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

  // --- Tab -------------------------------------------------------------------
  // GLUT cancels every key it hands the program, Tab among them, so the
  // keyboard could never leave the canvas, nor reach it. Tab still goes to the
  // program, and then moves the focus as on any page.
  mends.$upstreamOnKeydown = library.$GLUT.onKeydown;
  library.$GLUT__deps.push('$upstreamOnKeydown');
  library.$GLUT.onKeydown = function (event) {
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
  // shaders would fail); once it is back, everything emscripten made on it is
  // made again, as glutCreateWindow made it, along with the one piece of
  // context state the program sets besides the matrices (which the emulation
  // keeps itself): the clear colour. GLUT then tells the program its size,
  // as after a reshape, and the frame is drawn again at the same angles.
  mends.$webContext = {lost: false, clearColour: [0, 0, 0, 0]};
  mend('glClearColor', ['$webContext'], function (r, g, b, a) {
    webContext.clearColour = [r, g, b, a];
    upstream_glClearColor(r, g, b, a);
  });
  mends.$watchContext__deps = ['$webContext', '$GL', '$Browser', 'glutReshapeWindow', '$upstream_glClearColor'];
  mends.$watchContext = function (canvas) {
    Module['preMainLoop'] = function () {
      return !webContext.lost;
    };
    canvas.addEventListener('webglcontextlost', function (event) {
      // Without this the browser never gives the context back.
      event.preventDefault();
      webContext.lost = true;
    });
    canvas.addEventListener('webglcontextrestored', function () {
      var attributes = GL.currentContext.attributes;
      GL.deleteContext(GL.currentContext.handle);
      Module.ctx = null;
      Browser.createContext(canvas, true, true, attributes);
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
