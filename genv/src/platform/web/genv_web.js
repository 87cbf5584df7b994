// genv_web.js - the page's side of genv in the browser: the screen canvas, keyboard,
// text and pointer input, waiting without blocking the page, and the state the page
// and its tests read (Module.genv). TrueType text is drawn by genv itself, on FreeType.
//
// The program runs on the page's thread; while it waits for an event, Asyncify unwinds
// it and the browser runs: input handlers queue events and wake it at once, a timeout
// wakes it when its next timer is due. After every frame it shows, it yields too, so
// the browser paints the frame and takes input however long frames take.

mergeInto(LibraryManager.library, {
  $GenvWeb__deps: ['$FS', '$ExceptionInfo'],
  $GenvWeb__postset: 'GenvWeb.init();',
  $GenvWeb: {
    queue: [],          // input not yet taken: [kind, sym, unicode, x, y, button, mod]
    wake: null,         // ends the current wait
    canvas: null,
    presenter: null,    // shows frames on the canvas: WebGL, or 2D where WebGL cannot
    keys: null,         // the text field that holds the keyboard focus for the screen
    pressed: 0,         // mouse buttons pressed on the screen, by DOM button number
    touching: false,    // a finger or a pen is down on the screen
    resumed: 0,         // when the program last came back from a wait (performance.now)
    channel: null,      // a MessageChannel: a yield without a timer's minimum delay
    state: null,        // Module.genv: what the page and its tests see

    init: function() {
      var s = Module['genv'] = Module['genv'] || {};
      s.waiting = false;  // the program is waiting with nothing left to take
      s.ticks = 0;        // timer ticks delivered so far
      s.inputs = 0;       // input events taken by the program
      s.frames = 0;       // frames shown
      s.stepping = !!s.stepping;  // ticks come only from step(n), not from the clock
      s.granted = 0;
      s.step = function(n) { s.granted += n; GenvWeb.nudge(); };
      // The window-close request, as a desktop window's close button sends it.
      s.close = function() { GenvWeb.push([6, 0, 0, 0, 0, 0, 0]); };
      s.focus = function() { GenvWeb.focus(); };  // gives the screen the keyboard
      // Stops the program where it is, as a desktop's task manager would.
      s.stop = function() { GenvWeb.fail(new Error('stopped from the page')); };
      GenvWeb.state = s;
      // main is started here rather than by the runtime, so its end (after any number
      // of waits) is seen and the runtime exits with its status.
      Module['noInitialRun'] = true;
      addOnPostRun(GenvWeb.start);
    },

    // main starts once the page is ready (the packed font files are read by FreeType,
    // genv's own text, from the page's file system).
    start: function() {
      GenvWeb.files().forEach(function(f) { GenvWeb.packed[f.path] = f.mtime; });
      // The files the program has written, [{path, mtime}]: what the page offers to
      // download; read(path) gives one's bytes.
      GenvWeb.state.saved = function() {
        return GenvWeb.files().filter(function(f) { return GenvWeb.packed[f.path] !== f.mtime; });
      };
      GenvWeb.state.read = function(path) { return FS.readFile(path); };
      GenvWeb.runMain();
    },

    packed: {},  // the files packed into the page, by path: their times

    // The program's files, [{path, mtime}], outside the system's folders.
    files: function() {
      var found = [];
      var walk = function(dir) {
        FS.readdir(dir).forEach(function(name) {
          if (name === '.' || name === '..' || (dir === '/' && /^(dev|proc|tmp)$/.test(name))) return;
          var path = (dir === '/' ? '' : dir) + '/' + name, st = FS.stat(path);
          if (FS.isDir(st.mode)) walk(path);
          else if (FS.isFile(st.mode)) found.push({path: path, mtime: +st.mtime});
        });
      };
      walk('/');
      return found;
    },

    runMain: function() {
      var finish = function(code) {
        try {
          exit(code);
        } catch (e) {
          if (!(e instanceof ExitStatus)) GenvWeb.fail(e);
        }
      };
      var code;
      try {
        code = Module['_main'](0, 0);
      } catch (e) {
        GenvWeb.fail(e);
        return;
      }
      if (Asyncify.currData) Asyncify.whenDone().then(finish, GenvWeb.fail);
      else finish(code);
    },

    // The program has stopped on an error: the runtime aborts with its reason (the
    // page's onAbort shows it), unless it has already.
    fail: function(e) {
      if (e instanceof ExitStatus || e === 'unwind' || ABORT) return;
      var why;
      if (typeof e === 'number') {  // a C++ exception no one caught
        why = GenvWeb.exceptionMessage(e);
      } else if (e instanceof RangeError && /memory/i.test(e.message)) {
        why = 'out of memory (' + e.message + ')';
      } else {
        why = (e && e.message) || String(e);
      }
      try {
        abort(why);
      } catch (ignored) {
        // abort throws to stop the program; there is nothing left to stop.
      }
    },

    // A C++ exception no one caught (the object thrown), in words: its type and its
    // what(), as the desktop's message names them.
    exceptionMessage: function(thrown) {
      var text = UTF8ToString(_genv_web_exception_text(thrown, new ExceptionInfo(thrown).get_type()));
      if (/^std::bad_alloc(,|$)/.test(text)) return 'out of memory (std::bad_alloc)';
      return 'an uncaught exception' + (text ? ' of type ' + text : '');
    },

    nudge: function() {
      if (GenvWeb.wake) GenvWeb.wake();
    },

    // SDL 1.2 key symbols of the keys that type no character, by KeyboardEvent.key.
    specialKeys: {
      'Backspace': 8, 'Tab': 9, 'Enter': 13, 'Pause': 19, 'Escape': 27, 'Delete': 127,
      'ArrowUp': 273, 'ArrowDown': 274, 'ArrowRight': 275, 'ArrowLeft': 276,
      'Insert': 277, 'Home': 278, 'End': 279, 'PageUp': 280, 'PageDown': 281,
      'NumLock': 300, 'CapsLock': 301, 'ScrollLock': 302, 'AltGraph': 313,
      'PrintScreen': 316, 'ContextMenu': 319
    },
    // The characters SDL reports for some of those keys.
    specialText: { 8: 8, 9: 9, 13: 13, 27: 27 },

    keySymbol: function(e) {
      var k = e.key;
      if (/^F([1-9]|1[0-5])$/.test(k)) return 281 + parseInt(k.substring(1), 10);
      var right = e.location === 2;
      if (k === 'Shift') return right ? 303 : 304;
      if (k === 'Control') return right ? 305 : 306;
      if (k === 'Alt') return right ? 307 : 308;
      if (k === 'Meta' || k === 'OS') return right ? 312 : 311;
      if (k in GenvWeb.specialKeys) return GenvWeb.specialKeys[k];
      if ([...k].length === 1) {
        var c = k.toLowerCase().codePointAt(0);
        return c < 128 ? c : 0;
      }
      return -1;  // a dead key, an input method: its text comes as input (onText)
    },

    modifiers: function(e) {
      return (e.shiftKey ? 0x0001 : 0) | (e.ctrlKey ? 0x0040 : 0) | (e.altKey ? 0x0100 : 0) |
             (e.metaKey ? 0x0400 : 0);
    },

    // The browser's own keys: F5, F11, F12, and keys pressed with Ctrl, Alt or Meta
    // (reload, full screen, developer tools, the address bar, history, zoom...). AltGr
    // types characters: on some systems it reports itself as Ctrl and Alt together.
    browserKey: function(e) {
      if (e.key === 'F5' || e.key === 'F11' || e.key === 'F12') return true;
      if (/^(Shift|Control|Alt|AltGraph|Meta|OS)$/.test(e.key)) return false;
      var altGr = e.getModifierState && e.getModifierState('AltGraph');
      // Ctrl and Alt that type a character other than the key's own are AltGr.
      var own = /^Key([A-Z])$|^Digit([0-9])$/.exec(e.code || '');
      var typed = [...e.key].length === 1 && !(own && e.key.toLowerCase() === (own[1] || own[2]).toLowerCase());
      if (altGr || (e.ctrlKey && e.altKey && typed)) return e.metaKey;
      return e.ctrlKey || e.altKey || e.metaKey;
    },

    onKey: function(e, down) {
      if (GenvWeb.state.ended || GenvWeb.browserKey(e)) return;
      var sym = GenvWeb.keySymbol(e);
      if (sym < 0) return;  // its text, if any, arrives through the text field
      // The modifier keys alone reach the program but keep their browser meaning.
      if (!/^(Control|Alt|Meta|OS)$/.test(e.key)) e.preventDefault();
      if (e.repeat) return;  // holding a key gives one press, as on the desktop
      var unicode = 0;
      if (down) {
        if (sym in GenvWeb.specialText) unicode = GenvWeb.specialText[sym];
        else if ([...e.key].length === 1) {
          unicode = e.key.codePointAt(0);
          if (unicode > 0xffff) unicode = 0;
        }
      }
      GenvWeb.push([down ? 1 : 2, sym, unicode, 0, 0, 0, GenvWeb.modifiers(e)]);
    },

    // Text that came without a key press of its own (an on-screen keyboard, an input
    // method, a paste): each character is a press and a release, as if typed.
    onText: function(e) {
      var field = GenvWeb.keys;
      if ((e && e.isComposing) || field.value === '') return;
      var text = field.value;
      field.value = '';
      if (GenvWeb.state.ended) return;
      for (var c of text) {
        var code = c.codePointAt(0);
        if (code === 10) code = 13;  // a new line is the Enter key
        var sym = code < 128 ? String.fromCodePoint(code).toLowerCase().codePointAt(0) : 0;
        GenvWeb.push([1, sym, code > 0xffff ? 0 : code, 0, 0, 0, 0]);
        GenvWeb.push([2, sym, 0, 0, 0, 0, 0]);
      }
    },

    // The pointer's pixel on the canvas, whatever size the page shows it at.
    pointer: function(e) {
      var r = GenvWeb.canvas.getBoundingClientRect();
      var w = GenvWeb.canvas.width, h = GenvWeb.canvas.height;
      var x = Math.floor((e.clientX - r.left) * w / (r.width || w));
      var y = Math.floor((e.clientY - r.top) * h / (r.height || h));
      return [Math.min(Math.max(x, 0), w - 1), Math.min(Math.max(y, 0), h - 1)];
    },

    onMouse: function(e, kind) {
      if (GenvWeb.state.ended) return;
      var p = GenvWeb.pointer(e);
      var button = [1, 2, 3][e.button] || 0;
      if (kind !== 3) {
        e.preventDefault();
        if (button === 0) return;
        if (kind === 4) GenvWeb.pressed |= 1 << e.button;
        else GenvWeb.pressed &= ~(1 << e.button);
        GenvWeb.focus();
      }
      GenvWeb.push([kind, 0, 0, p[0], p[1], button, GenvWeb.modifiers(e)]);
    },

    // Touch and a pen (pointer events) are the left button; only the primary pointer
    // counts (the first finger). A mouse comes through its own events (onMouse).
    onPointer: function(e, kind) {
      if (GenvWeb.state.ended || e.pointerType === 'mouse' || !e.isPrimary) return;
      var p = GenvWeb.pointer(e);
      if (kind === 3) {
        if (GenvWeb.touching) GenvWeb.push([3, 0, 0, p[0], p[1], 0, 0]);
        return;
      }
      e.preventDefault();  // no mouse events made up from it
      if (kind === 4) {
        GenvWeb.focus();
        GenvWeb.touching = true;
        GenvWeb.canvas.setPointerCapture(e.pointerId);
        GenvWeb.push([3, 0, 0, p[0], p[1], 0, 0]);  // the pointer is there first
      } else if (!GenvWeb.touching) {
        return;
      } else {
        GenvWeb.touching = false;
      }
      GenvWeb.push([kind, 0, 0, p[0], p[1], 1, GenvWeb.modifiers(e)]);
    },

    onWheel: function(e) {
      if (GenvWeb.state.ended || e.deltaY === 0 || e.ctrlKey) return;  // Ctrl+wheel zooms
      e.preventDefault();
      var p = GenvWeb.pointer(e);
      var button = e.deltaY < 0 ? 4 : 5;  // a wheel step is a press and a release
      GenvWeb.push([4, 0, 0, p[0], p[1], button, 0]);
      GenvWeb.push([5, 0, 0, p[0], p[1], button, 0]);
    },

    push: function(ev) {
      GenvWeb.queue.push(ev);
      GenvWeb.nudge();
    },

    // The screen takes the keyboard: its text field has the focus.
    focus: function() {
      if (GenvWeb.keys && document.activeElement !== GenvWeb.keys) GenvWeb.keys.focus({preventScroll: true});
    },

    // Keys go to a text field beside the canvas, which holds the focus for the screen:
    // so text without key presses (beforeinput/input) reaches the program as well.
    listen: function() {
      var c = GenvWeb.canvas;
      if (c.genvListening) return;  // a canvas of its own for each new kind of screen
      c.genvListening = true;
      if (!GenvWeb.keys) {
        var keys = GenvWeb.keys = document.createElement('textarea');
        keys.className = 'genv-keys';
        keys.setAttribute('aria-label', 'the program\'s keyboard');
        keys.setAttribute('autocapitalize', 'off');
        keys.setAttribute('autocomplete', 'off');
        keys.setAttribute('spellcheck', 'false');
        keys.style.cssText = 'position:absolute;left:0;top:0;width:1px;height:1px;opacity:0;' +
                             'padding:0;border:0;resize:none;pointer-events:none;';
        c.parentNode.insertBefore(keys, c.nextSibling);
        keys.addEventListener('keydown', function(e) { GenvWeb.onKey(e, true); });
        keys.addEventListener('keyup', function(e) { GenvWeb.onKey(e, false); });
        keys.addEventListener('input', GenvWeb.onText);
        keys.addEventListener('compositionend', function() { GenvWeb.onText(null); });
        // A button pressed on the screen is released there, wherever the pointer went.
        window.addEventListener('mouseup', function(e) {
          if (e.target === GenvWeb.canvas || (GenvWeb.pressed & (1 << e.button))) GenvWeb.onMouse(e, 5);
        });
      }
      c.addEventListener('mousemove', function(e) { GenvWeb.onMouse(e, 3); });
      c.addEventListener('mousedown', function(e) { GenvWeb.onMouse(e, 4); });
      c.style.touchAction = 'none';  // no scrolling or zooming by touching the screen
      c.addEventListener('pointermove', function(e) { GenvWeb.onPointer(e, 3); });
      c.addEventListener('pointerdown', function(e) { GenvWeb.onPointer(e, 4); });
      c.addEventListener('pointerup', function(e) { GenvWeb.onPointer(e, 5); });
      c.addEventListener('pointercancel', function(e) { GenvWeb.onPointer(e, 5); });
      c.addEventListener('wheel', function(e) { GenvWeb.onWheel(e); }, {passive: false});
      c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    },

    // ---------------------------------------------------------------------------
    // Showing frames: only the rectangle that changed. The screen's 0x00RRGGBB words
    // (bytes B, G, R, 0) are shown from the program's memory as they are: where a GPU
    // draws WebGL, it takes them as a texture and swaps red and blue as it draws;
    // otherwise (no GPU: WebGL drawn by the processor costs far more, or a screen larger
    // than WebGL's textures) a 2D canvas gets them through one ImageData kept for the
    // screen. Module.genvPresent ('webgl' or '2d') chooses, for tests and benchmarks.
    // ---------------------------------------------------------------------------

    webgl: function(c, width, height) {
      var gl = c.getContext('webgl2', {alpha: false, antialias: false, depth: false, stencil: false,
                                       premultipliedAlpha: false, preserveDrawingBuffer: true});
      if (!gl) return null;
      if (Module['genvPresent'] !== 'webgl') {
        var info = gl.getExtension('WEBGL_debug_renderer_info');
        var renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
        if (/SwiftShader|llvmpipe|softpipe|Software/i.test(renderer)) {
          var lose = gl.getExtension('WEBGL_lose_context');
          if (lose) lose.loseContext();
          return null;
        }
      }
      var max = gl.getParameter(gl.MAX_TEXTURE_SIZE);
      if (width > max || height > max || gl.drawingBufferWidth !== width || gl.drawingBufferHeight !== height) {
        var lose = gl.getExtension('WEBGL_lose_context');
        if (lose) lose.loseContext();
        return null;
      }
      var shader = function(type, source) {
        var s = gl.createShader(type);
        gl.shaderSource(s, '#version 300 es\nprecision mediump float;\n' + source);
        gl.compileShader(s);
        gl.attachShader(program, s);
      };
      var program = gl.createProgram();
      // One triangle over the whole canvas; texture rows top down, as the screen's.
      shader(gl.VERTEX_SHADER, 'out vec2 uv; void main() {' +
             ' vec2 p = vec2(gl_VertexID == 1 ? 3.0 : -1.0, gl_VertexID == 2 ? -3.0 : 1.0);' +
             ' uv = vec2((p.x + 1.0) / 2.0, (1.0 - p.y) / 2.0); gl_Position = vec4(p, 0.0, 1.0); }');
      shader(gl.FRAGMENT_SHADER, 'uniform sampler2D screen; in vec2 uv; out vec4 colour;' +
             ' void main() { colour = vec4(texture(screen, uv).bgr, 1.0); }');
      gl.linkProgram(program);
      if (!gl.getProgramParameter(program, gl.LINK_STATUS)) return null;
      gl.useProgram(program);
      gl.bindTexture(gl.TEXTURE_2D, gl.createTexture());
      gl.texStorage2D(gl.TEXTURE_2D, 1, gl.RGBA8, width, height);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MIN_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_MAG_FILTER, gl.NEAREST);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_S, gl.CLAMP_TO_EDGE);
      gl.texParameteri(gl.TEXTURE_2D, gl.TEXTURE_WRAP_T, gl.CLAMP_TO_EDGE);
      gl.viewport(0, 0, width, height);
      gl.clearColor(0, 0, 0, 1);
      gl.clear(gl.COLOR_BUFFER_BIT);
      if (gl.getError() !== gl.NO_ERROR) return null;  // out of texture memory, say
      return {
        kind: 'webgl',
        show: function(pixels, pitch, x, y, w, h) {
          gl.pixelStorei(gl.UNPACK_ROW_LENGTH, pitch >> 2);
          gl.texSubImage2D(gl.TEXTURE_2D, 0, x, y, w, h, gl.RGBA, gl.UNSIGNED_BYTE,
                           HEAPU8, pixels + y * pitch + 4 * x);
          gl.drawArrays(gl.TRIANGLES, 0, 3);
        }
      };
    },

    canvas2d: function(c, width, height) {
      // Browsers refuse 2D canvases beyond about 2^28 pixels, some sooner.
      if (width * height > 8192 * 8192) return null;
      // Desynchronized: the browser may show the canvas without waiting for the page's
      // next paint, which costs less.
      var context = c.getContext('2d', {alpha: false, desynchronized: true});
      var image;
      try {
        image = context && context.createImageData(width, height);
      } catch (e) {
        return null;  // no memory for it
      }
      if (!image) return null;
      var out = new Uint32Array(image.data.buffer);
      context.fillStyle = '#000';
      context.fillRect(0, 0, width, height);
      return {
        kind: '2d',
        show: function(pixels, pitch, x, y, w, h) {
          for (var row = y; row < y + h; row++) {
            var o = row * width + x;
            for (var i = (pixels + row * pitch + 4 * x) >> 2, end = i + w; i < end; i++, o++) {
              var p = HEAPU32[i];  // 0x00RRGGBB -> bytes R, G, B, 255
              out[o] = 0xff000000 | ((p & 0xff) << 16) | (p & 0xff00) | ((p >>> 16) & 0xff);
            }
          }
          context.putImageData(image, 0, 0, x, y, w, h);
        }
      };
    },

    // A fresh canvas in the place of the page's, for a screen of another kind.
    freshCanvas: function() {
      var old = Module['canvas'], c = old.cloneNode(false);
      old.parentNode.replaceChild(c, old);
      return Module['canvas'] = c;
    },

    open: function(width, height) {
      var c = Module['canvas'];
      if (GenvWeb.presenter) c = GenvWeb.freshCanvas();
      c.width = width;
      c.height = height;
      var p = Module['genvPresent'] === '2d' ? null : GenvWeb.webgl(c, width, height);
      if (!p) {
        if (c.getContext('webgl2') !== null || GenvWeb.presenter) {
          c = GenvWeb.freshCanvas();
          c.width = width;
          c.height = height;
        }
        p = GenvWeb.canvas2d(c, width, height);
      }
      if (!p) {
        c.width = c.height = 0;
        return false;
      }
      GenvWeb.canvas = c;
      GenvWeb.presenter = p;
      GenvWeb.state.presenter = p.kind;
      GenvWeb.listen();
      GenvWeb.focus();
      if (Module['screenOpened']) Module['screenOpened'](width, height);
      return true;
    },

    // Lets the browser run for a moment: paint what was shown, take input. A program
    // that has kept the browser waiting for longer than a display frame waits for the
    // paint itself (an animation frame, then the task after it); otherwise the next
    // task will do, without a timer's delay.
    yieldFrame: function(done) {
      var busy = performance.now() - GenvWeb.resumed > 16;
      var ch = GenvWeb.channel;
      if (!ch) {
        ch = GenvWeb.channel = new MessageChannel();
        ch.port1.onmessage = function() { var f = ch.pending; ch.pending = null; if (f) f(); };
      }
      var once = function() { if (done) { var f = done; done = null; f(); } };
      var next = function() { ch.pending = once; ch.port2.postMessage(0); };
      if (busy && !document.hidden) {
        requestAnimationFrame(next);
        setTimeout(once, 100);  // no animation frames (a hidden page): go on anyway
      } else {
        next();
      }
    }
  },

  // The screen's size: the page's ?size, else the device's screen in device pixels.
  genv_web_screen_width__deps: ['$GenvWeb'],
  genv_web_screen_width: function() {
    return Module['genvScreen'] ? Module['genvScreen'][0] : Math.round(screen.width * devicePixelRatio);
  },
  genv_web_screen_height__deps: ['$GenvWeb'],
  genv_web_screen_height: function() {
    return Module['genvScreen'] ? Module['genvScreen'][1] : Math.round(screen.height * devicePixelRatio);
  },

  // 1 when the canvas can show a screen of this size, else 0 (the canvas is then empty).
  genv_web_open__deps: ['$GenvWeb'],
  genv_web_open: function(width, height) { return GenvWeb.open(width, height) ? 1 : 0; },

  // Shows the rectangle (x, y, width, height) of the screen, which changed (width 0:
  // nothing did, but a frame was shown all the same): `pixels` is
  // the screen's first row in the program's memory, `pitch` the bytes from a row to the next.
  genv_web_present__deps: ['$GenvWeb'],
  genv_web_present: function(pixels, pitch, x, y, width, height) {
    if (width > 0) GenvWeb.presenter.show(pixels, pitch, x, y, width, height);
    GenvWeb.state.frames++;
  },

  genv_web_poll__deps: ['$GenvWeb'],
  genv_web_poll: function(out) {
    var ev = GenvWeb.queue.shift();
    if (!ev) return 0;
    for (var i = 0; i < 7; i++) HEAP32[(out >> 2) + i] = ev[i];
    GenvWeb.state.inputs++;
    return 1;
  },

  // -1 when ticks follow the clock; otherwise 1 (and one granted step used) or 0.
  genv_web_take_tick__deps: ['$GenvWeb'],
  genv_web_take_tick: function() {
    var s = GenvWeb.state;
    if (!s.stepping) return -1;
    if (s.granted <= 0) return 0;
    s.granted--;
    return 1;
  },

  genv_web_timer_fired__deps: ['$GenvWeb'],
  genv_web_timer_fired: function() { GenvWeb.state.ticks++; },

  // Yields to the browser: for ms milliseconds at most, woken early by input; -1: until
  // input or a step arrives; -2: just long enough to paint the frame shown and take input.
  genv_web_wait__deps: ['$GenvWeb'],
  genv_web_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var s = GenvWeb.state, timeout = null;
      var resume = function() {
        if (ABORT) return;  // stopped meanwhile: the program never goes on
        GenvWeb.resumed = performance.now();
        wakeUp();
      };
      if (ms === -2) {
        GenvWeb.yieldFrame(resume);
        return;
      }
      GenvWeb.wake = function() {
        if (timeout !== null) clearTimeout(timeout);
        GenvWeb.wake = null;
        s.waiting = false;
        resume();
      };
      s.waiting = ms < 0 && GenvWeb.queue.length === 0 && !(s.stepping && s.granted > 0);
      if (GenvWeb.queue.length > 0 || (s.stepping && s.granted > 0)) ms = 0;
      if (ms >= 0) timeout = setTimeout(GenvWeb.wake, ms);
    });
  },

  genv_web_cursor__deps: ['$GenvWeb'],
  genv_web_cursor: function(on) {
    if (GenvWeb.canvas) GenvWeb.canvas.style.cursor = on ? '' : 'none';
  },

  genv_web_caption: function(title) {
    if (Module['setCaption']) Module['setCaption'](UTF8ToString(title));
  }
});
