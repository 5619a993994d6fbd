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

  // The window's title stays in GLUT: the page's title is the window's title.
  mend('glutCreateWindow', [], function (title) {
    document.title = UTF8ToString(title);
    return upstream_glutCreateWindow(title);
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

  mergeInto(library, mends);
})();
