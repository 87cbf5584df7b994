// genv_web.js - the page's side of genv in the browser: the screen canvas, keyboard and
// mouse input, waiting without blocking the page, and the state the page and its tests
// read (Module.genv). TrueType text is drawn by genv itself, on FreeType.
//
// The program runs on the page's thread; while it waits for an event, Asyncify unwinds
// it and the browser runs: input handlers queue events and wake it at once, a timeout
// wakes it when its next timer is due.

mergeInto(LibraryManager.library, {
  $GenvWeb__deps: ['$FS'],
  $GenvWeb__postset: 'GenvWeb.init();',
  $GenvWeb: {
    queue: [],          // input not yet taken: [kind, sym, unicode, x, y, button, mod]
    wake: null,         // ends the current wait
    canvas: null,
    context: null,
    listening: false,
    pressed: 0,         // mouse buttons pressed on the screen, by DOM button number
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
      GenvWeb.state = s;
      // main is started here rather than by the runtime, so its end (after any number
      // of waits) is seen and the runtime exits with its status.
      Module['noInitialRun'] = true;
      addOnPostRun(GenvWeb.start);
    },

    // main starts once the page is ready (the packed font files are read by FreeType,
    // genv's own text, from the page's file system).
    start: function() {
      GenvWeb.runMain();
    },

    runMain: function() {
      var finish = function(code) {
        try {
          exit(code);
        } catch (e) {
          if (!(e instanceof ExitStatus)) throw e;
        }
      };
      var code;
      try {
        code = Module['_main'](0, 0);
      } catch (e) {
        handleException(e);
        return;
      }
      if (Asyncify.currData) Asyncify.whenDone().then(finish, function(e) { handleException(e); });
      else finish(code);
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
      return -1;  // a dead key, an IME: nothing to report
    },

    modifiers: function(e) {
      return (e.shiftKey ? 0x0001 : 0) | (e.ctrlKey ? 0x0040 : 0) | (e.altKey ? 0x0100 : 0) |
             (e.metaKey ? 0x0400 : 0);
    },

    onKey: function(e, down) {
      if (GenvWeb.state.ended) return;
      // Leave the browser's own shortcuts alone (reload, developer tools, ...).
      if (e.key === 'F5' || e.key === 'F12' || (e.metaKey && e.key !== 'Meta')) return;
      e.preventDefault();
      if (e.repeat) return;  // holding a key gives one press, as on the desktop
      var sym = GenvWeb.keySymbol(e);
      if (sym < 0) return;
      var unicode = 0;
      if (down) {
        if (sym in GenvWeb.specialText) unicode = GenvWeb.specialText[sym];
        else if ([...e.key].length === 1) {
          unicode = e.key.codePointAt(0);
          // Ctrl with a letter types its control code, as it does on the desktop.
          if (e.ctrlKey && !e.altKey && /^[a-zA-Z]$/.test(e.key)) unicode &= 0x1f;
          if (unicode > 0xffff) unicode = 0;
        }
      }
      GenvWeb.push([down ? 1 : 2, sym, unicode, 0, 0, 0, GenvWeb.modifiers(e)]);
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
        GenvWeb.canvas.focus();
      }
      GenvWeb.push([kind, 0, 0, p[0], p[1], button, GenvWeb.modifiers(e)]);
    },

    onWheel: function(e) {
      if (GenvWeb.state.ended || e.deltaY === 0) return;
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

    listen: function() {
      if (GenvWeb.listening) return;
      GenvWeb.listening = true;
      var c = GenvWeb.canvas;
      window.addEventListener('keydown', function(e) { GenvWeb.onKey(e, true); });
      window.addEventListener('keyup', function(e) { GenvWeb.onKey(e, false); });
      c.addEventListener('mousemove', function(e) { GenvWeb.onMouse(e, 3); });
      c.addEventListener('mousedown', function(e) { GenvWeb.onMouse(e, 4); });
      // A button pressed on the screen is released there, wherever the pointer went.
      window.addEventListener('mouseup', function(e) {
        if (e.target === c || (GenvWeb.pressed & (1 << e.button))) GenvWeb.onMouse(e, 5);
      });
      c.addEventListener('wheel', function(e) { GenvWeb.onWheel(e); }, {passive: false});
      c.addEventListener('contextmenu', function(e) { e.preventDefault(); });
    }
  },

  genv_web_screen_width__deps: ['$GenvWeb'],
  genv_web_screen_width: function() { return (Module['genvScreen'] || [1280, 720])[0]; },
  genv_web_screen_height__deps: ['$GenvWeb'],
  genv_web_screen_height: function() { return (Module['genvScreen'] || [1280, 720])[1]; },

  genv_web_open__deps: ['$GenvWeb'],
  genv_web_open: function(width, height) {
    var c = GenvWeb.canvas = Module['canvas'];
    c.width = width;
    c.height = height;
    GenvWeb.context = c.getContext('2d');
    GenvWeb.context.fillStyle = '#000';
    GenvWeb.context.fillRect(0, 0, width, height);
    GenvWeb.listen();
    c.focus();
  },

  genv_web_present__deps: ['$GenvWeb'],
  genv_web_present: function(rgba, width, height) {
    var pixels = new Uint8ClampedArray(HEAPU8.buffer, rgba, 4 * width * height);
    GenvWeb.context.putImageData(new ImageData(pixels, width, height), 0, 0);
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

  // Yields to the browser for ms milliseconds (ms < 0: until input or a step arrives).
  genv_web_wait__deps: ['$GenvWeb'],
  genv_web_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var s = GenvWeb.state, timeout = null;
      GenvWeb.wake = function() {
        if (timeout !== null) clearTimeout(timeout);
        GenvWeb.wake = null;
        s.waiting = false;
        wakeUp();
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
