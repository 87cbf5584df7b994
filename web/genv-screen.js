// genv-screen.js - the page's side of a genv program: loads the program, runs it in a
// Web Worker of its own (genv_web.js is its side there) and gives it the screen, the
// keyboard, the pointer and the page's state. The page's thread never runs the program,
// so the page answers whatever the program does.
//
// GenvScreen.start(Module) starts it. The page's script sets, in Module:
//   canvas         the screen's <canvas>; the worker draws on it (transferControlToOffscreen)
//   genv           the state object below, with `stepping` set for ?step
//   genvScreen     [width, height] for primary_screen_size(), or null: the device's
//   print(text), printText(text, lines) (what the program printed since the last call,
//   whole lines, each ending in a new line: a page's script gets it an animation frame at
//   a time, not a line at a time), setStatus(text), setCaption(text),
//   screenOpened(width, height), screenRefused(width, height) (the program asked for a
//   screen that could not be had), filesChanged([path...]) (files saved, saved again or
//   removed: Module.genv.saved() and read(path) give them), onRuntimeInitialized(),
//   onExit(code), onAbort(why), onStopped(why), onLoadFailed(text)
//   and, for tests: genvPresent ('webgl' or '2d'), genvSetup(FS) (run in the worker
//   before main, with its file system).
// The program is the page's <script type="text/plain" id="genv-program">: its text (a
// page made as one file) or, in data-src and data-wasm, the files to load beside the page.
//
// Module.genv, what the page and its tests see:
//   waiting, ticks, inputs, frames, unpainted   the program waits with nothing left to
//                  take; timer ticks delivered; input events taken; frames shown; frames
//                  drawn over before the browser had a chance to show them
//   presenter      how frames are shown ('webgl' or '2d'); cost: ms spent on frames
//                  {frames, draw, compare, copy, show}; visible: the program knows the
//                  page is shown (false once it knows it is hidden: it draws no more)
//   step(n), close(), focus(), stop(why) (why: for the page's message, or none),
//   saved() ([{path, mtime}], in the order first saved), count() (how many), read(path),
//   pixels()
//   ended, exitStatus (the page's script sets these)
//
// SPDX-License-Identifier: Zlib
(function () {
  'use strict';

  // What runs first in the worker: it takes the page's first message (the canvas, and
  // the program's WebAssembly when it came as a file) and starts the program with it.
  function workerStart() {
    self.onmessage = function (e) {
      self.onmessage = null;
      var m = { genvInit: e.data.init };
      if (e.data.init.wasm) m.wasmBinary = e.data.init.wasm;
      self.genvProgram(m);
    };
  }

  // SDL 1.2 key symbols of the keys that type no character, by KeyboardEvent.key.
  var specialKeys = {
    'Backspace': 8, 'Tab': 9, 'Enter': 13, 'Pause': 19, 'Escape': 27, 'Delete': 127,
    'ArrowUp': 273, 'ArrowDown': 274, 'ArrowRight': 275, 'ArrowLeft': 276,
    'Insert': 277, 'Home': 278, 'End': 279, 'PageUp': 280, 'PageDown': 281,
    'NumLock': 300, 'CapsLock': 301, 'ScrollLock': 302, 'AltGraph': 313,
    'PrintScreen': 316, 'ContextMenu': 319
  };
  // The characters SDL reports for some of those keys.
  var specialText = { 8: 8, 9: 9, 13: 13, 27: 27 };

  function keySymbol(e) {
    var k = e.key;
    if (/^F([1-9]|1[0-5])$/.test(k)) return 281 + parseInt(k.substring(1), 10);
    var right = e.location === 2;
    if (k === 'Shift') return right ? 303 : 304;
    if (k === 'Control') return right ? 305 : 306;
    if (k === 'Alt') return right ? 307 : 308;
    if (k === 'Meta' || k === 'OS') return right ? 312 : 311;
    if (k in specialKeys) return specialKeys[k];
    if ([...k].length === 1) {
      var c = k.toLowerCase().codePointAt(0);
      return c < 128 ? c : 0;
    }
    return -1;  // a dead key, an input method: its text comes as input (onText)
  }

  function modifiers(e) {
    return (e.shiftKey ? 0x0001 : 0) | (e.ctrlKey ? 0x0040 : 0) | (e.altKey ? 0x0100 : 0) |
           (e.metaKey ? 0x0400 : 0);
  }

  // The browser's own keys: F5, F11, F12, and keys pressed with Ctrl, Alt or Meta
  // (reload, full screen, developer tools, the address bar, history, zoom...). AltGr
  // types characters: on some systems it reports itself as Ctrl and Alt together.
  function browserKey(e) {
    if (e.key === 'F5' || e.key === 'F11' || e.key === 'F12') return true;
    if (/^(Shift|Control|Alt|AltGraph|Meta|OS)$/.test(e.key)) return false;
    var altGr = e.getModifierState && e.getModifierState('AltGraph');
    // Ctrl and Alt that type a character other than the key's own are AltGr.
    var own = /^Key([A-Z])$|^Digit([0-9])$/.exec(e.code || '');
    var typed = [...e.key].length === 1 && !(own && e.key.toLowerCase() === (own[1] || own[2]).toLowerCase());
    if (altGr || (e.ctrlKey && e.altKey && typed)) return e.metaKey;
    return e.ctrlKey || e.altKey || e.metaKey;
  }

  function start(Module) {
    var s = Module.genv;
    if (typeof Worker === 'undefined' || !Module.canvas.transferControlToOffscreen) {
      Module.onLoadFailed('This browser cannot run the program: the page runs it in a worker that draws ' +
        'through an OffscreenCanvas, which this browser does not have. A current version of a common ' +
        'browser has both.');
      return;
    }
    var worker = null, canvas = Module.canvas, keys = null;
    var sent = 0;           // messages sent to the worker after its first
    var mirror = {};        // the worker's last state
    var files = new Map();  // the files the program saved, by path: {path, mtime, bytes}
    var asked = {}, asking = 0;  // pixels() waiting for the worker, by number
    var pressed = 0;        // mouse buttons pressed on the screen, by DOM button number
    var touching = false;   // a finger or a pen is down on the screen
    var closing = null;     // the timeout that stops a program that does not end

    s.waiting = false;
    s.ticks = s.inputs = s.frames = 0;
    s.presenter = null;
    s.cost = { frames: 0, draw: 0, compare: 0, copy: 0, show: 0 };

    function send(message) {
      if (!worker || s.ended) return;
      sent++;
      s.waiting = false;
      worker.postMessage(message);
    }
    function push(ev) { send({ input: ev }); }

    s.step = function (n) { send({ step: n }); };
    // The window-close request, as a desktop window's close button sends it; a program
    // that has not ended a second later is stopped.
    s.close = function () {
      push([6, 0, 0, 0, 0, 0, 0]);
      if (closing === null && worker) {
        closing = setTimeout(function () {
          s.stop('it did not end within a second of the close request');
        }, 1000);
      }
    };
    // Stops the program where it is, as a desktop's task manager would: its worker ends.
    s.stop = function (why) {
      if (!worker || s.ended) return;
      worker.terminate();
      worker = null;
      finish();
      Module.onStopped(why || '');
    };
    s.focus = function () {
      if (keys && document.activeElement !== keys) keys.focus({ preventScroll: true });
    };
    s.saved = function () {
      return Array.from(files.values(), function (f) { return { path: f.path, mtime: f.mtime }; });
    };
    s.count = function () { return files.size; };
    s.read = function (path) {
      var f = files.get(path);
      return f ? f.bytes : null;
    };
    // The screen as the canvas shows it: a promise of an ImageBitmap, or of the canvas
    // itself once the worker has ended.
    s.pixels = function () {
      if (!worker) return Promise.resolve(canvas);
      var id = asking++;
      return new Promise(function (done) {
        asked[id] = done;
        send({ pixels: id });
      });
    };

    // What the program printed and the files it saved reach the page's script with the
    // next animation frame, and then at most ten times a second while more comes (the page
    // does its work once, however many batches came: a program that prints without end
    // leaves its thread mostly idle), when the program waits, and when it ends.
    var printed = [], printedLines = 0;  // the batches' text, and its lines
    var changed = new Set(), delivering = null, deliveredAt = -1e9;
    function later() {
      if (delivering !== null) return;
      var wait = deliveredAt + 100 - performance.now();
      delivering = wait > 0 ? { timeout: setTimeout(deliver, wait) } : { frame: requestAnimationFrame(deliver) };
    }
    function deliver() {
      if (delivering !== null) {
        if (delivering.frame !== undefined) cancelAnimationFrame(delivering.frame);
        else clearTimeout(delivering.timeout);
      }
      delivering = null;
      if (!printed.length && !changed.size) return;
      deliveredAt = performance.now();
      if (printed.length) {
        var text = printed.length === 1 ? printed[0] : printed.join(''), lines = printedLines;
        printed = [];
        printedLines = 0;
        if (Module.printText) Module.printText(text, lines);
        else text.slice(0, -1).split('\n').forEach(function (line) { Module.print(line); });
      }
      if (changed.size) {
        var paths = Array.from(changed);
        changed.clear();
        if (Module.filesChanged) Module.filesChanged(paths);
      }
    }

    function finish() {
      deliver();
      if (closing !== null) clearTimeout(closing);
      closing = null;
      s.waiting = false;
      Object.keys(asked).forEach(function (id) { asked[id](canvas); });
      asked = {};
    }

    // ---------------------------------------------------------------------------
    // Input: keys go to a text field beside the canvas, which holds the focus for the
    // screen, so text without key presses (beforeinput/input) reaches the program too.
    // ---------------------------------------------------------------------------

    function onKey(e, down) {
      if (s.ended || browserKey(e)) return;
      var sym = keySymbol(e);
      if (sym < 0) return;  // its text, if any, arrives through the text field
      // The modifier keys alone reach the program but keep their browser meaning.
      if (!/^(Control|Alt|Meta|OS)$/.test(e.key)) e.preventDefault();
      if (e.repeat) return;  // holding a key gives one press, as on the desktop
      var unicode = 0;
      if (down) {
        if (sym in specialText) unicode = specialText[sym];
        else if ([...e.key].length === 1) {
          unicode = e.key.codePointAt(0);
          if (unicode > 0xffff) unicode = 0;
        }
      }
      push([down ? 1 : 2, sym, unicode, 0, 0, 0, modifiers(e)]);
    }

    // Text that came without a key press of its own (an on-screen keyboard, an input
    // method, a paste): each character is a press and a release, as if typed.
    function onText(e) {
      if ((e && e.isComposing) || keys.value === '') return;
      var text = keys.value;
      keys.value = '';
      if (s.ended) return;
      for (var c of text) {
        var code = c.codePointAt(0);
        if (code === 10) code = 13;  // a new line is the Enter key
        var sym = code < 128 ? String.fromCodePoint(code).toLowerCase().codePointAt(0) : 0;
        push([1, sym, code > 0xffff ? 0 : code, 0, 0, 0, 0]);
        push([2, sym, 0, 0, 0, 0, 0]);
      }
    }

    // The pointer's pixel on the canvas, whatever size the page shows it at.
    function pointer(e) {
      var r = canvas.getBoundingClientRect();
      var w = canvas.width, h = canvas.height;
      var x = Math.floor((e.clientX - r.left) * w / (r.width || w));
      var y = Math.floor((e.clientY - r.top) * h / (r.height || h));
      return [Math.min(Math.max(x, 0), w - 1), Math.min(Math.max(y, 0), h - 1)];
    }

    function onMouse(e, kind) {
      if (s.ended) return;
      var p = pointer(e);
      var button = [1, 2, 3][e.button] || 0;
      if (kind !== 3) {
        e.preventDefault();
        if (button === 0) return;
        if (kind === 4) pressed |= 1 << e.button;
        else pressed &= ~(1 << e.button);
        s.focus();
      }
      push([kind, 0, 0, p[0], p[1], button, modifiers(e)]);
    }

    // Touch and a pen (pointer events) are the left button; only the primary pointer
    // counts (the first finger). A mouse comes through its own events (onMouse).
    function onPointer(e, kind) {
      if (s.ended || e.pointerType === 'mouse' || !e.isPrimary) return;
      var p = pointer(e);
      if (kind === 3) {
        if (touching) push([3, 0, 0, p[0], p[1], 0, 0]);
        return;
      }
      e.preventDefault();  // no mouse events made up from it
      if (kind === 4) {
        s.focus();
        touching = true;
        canvas.setPointerCapture(e.pointerId);
        push([3, 0, 0, p[0], p[1], 0, 0]);  // the pointer is there first
      } else if (!touching) {
        return;
      } else {
        touching = false;
      }
      push([kind, 0, 0, p[0], p[1], 1, modifiers(e)]);
    }

    function onWheel(e) {
      if (s.ended || e.deltaY === 0 || e.ctrlKey) return;  // Ctrl+wheel zooms
      e.preventDefault();
      var p = pointer(e);
      var button = e.deltaY < 0 ? 4 : 5;  // a wheel step is a press and a release
      push([4, 0, 0, p[0], p[1], button, 0]);
      push([5, 0, 0, p[0], p[1], button, 0]);
    }

    function listen(c) {
      c.addEventListener('mousemove', function (e) { onMouse(e, 3); });
      c.addEventListener('mousedown', function (e) { onMouse(e, 4); });
      c.style.touchAction = 'none';  // no scrolling or zooming by touching the screen
      c.addEventListener('pointermove', function (e) { onPointer(e, 3); });
      c.addEventListener('pointerdown', function (e) { onPointer(e, 4); });
      c.addEventListener('pointerup', function (e) { onPointer(e, 5); });
      c.addEventListener('pointercancel', function (e) { onPointer(e, 5); });
      c.addEventListener('wheel', onWheel, { passive: false });
      c.addEventListener('contextmenu', function (e) { e.preventDefault(); });
    }

    function keyboard() {
      keys = document.createElement('textarea');
      keys.className = 'genv-keys';
      keys.setAttribute('aria-label', 'the program\'s keyboard');
      keys.setAttribute('autocapitalize', 'off');
      keys.setAttribute('autocomplete', 'off');
      keys.setAttribute('spellcheck', 'false');
      keys.style.cssText = 'position:absolute;left:0;top:0;width:1px;height:1px;opacity:0;' +
                           'padding:0;border:0;resize:none;pointer-events:none;';
      canvas.parentNode.insertBefore(keys, canvas.nextSibling);
      keys.addEventListener('keydown', function (e) { onKey(e, true); });
      keys.addEventListener('keyup', function (e) { onKey(e, false); });
      keys.addEventListener('input', onText);
      keys.addEventListener('compositionend', function () { onText(null); });
      // A button pressed on the screen is released there, wherever the pointer went.
      window.addEventListener('mouseup', function (e) {
        if (e.target === canvas || (pressed & (1 << e.button))) onMouse(e, 5);
      });
    }

    // ---------------------------------------------------------------------------
    // The worker
    // ---------------------------------------------------------------------------

    // A fresh canvas in the place of the page's, for a screen of another kind.
    function freshCanvas() {
      var c = document.createElement('canvas');
      c.id = canvas.id;
      c.className = canvas.className;
      canvas.parentNode.replaceChild(c, canvas);
      Module.canvas = canvas = c;
      listen(c);
      return c;
    }

    // The placeholder canvas takes the worker's size a moment after the worker set it.
    function opened(size, tries) {
      if ((canvas.width !== size[0] || canvas.height !== size[1]) && tries < 100) {
        requestAnimationFrame(function () { opened(size, tries + 1); });
        return;
      }
      s.focus();
      if (Module.screenOpened) Module.screenOpened(size[0], size[1]);
    }

    function receive(m) {
      if (m.state) {
        mirror = m.state;
        ['ticks', 'inputs', 'frames', 'unpainted', 'presenter', 'cost', 'visible'].forEach(function (k) {
          s[k] = mirror[k];
        });
        s.waiting = mirror.waiting && mirror.got === sent && !s.ended;
      }
      if (m.print !== undefined) {
        printed.push(m.print);
        printedLines += m.lines;
        later();
      }
      if (m.started && Module.onRuntimeInitialized) Module.onRuntimeInitialized();
      if (m.saved) {
        m.saved.forEach(function (f) {
          if (f.gone) files.delete(f.path);
          else files.set(f.path, f);  // saved again: it keeps its place in the list
          changed.add(f.path);
        });
        later();
      }
      if (s.waiting) deliver();  // all the program has done is on the page when it waits
      if (m.refused && Module.screenRefused) Module.screenRefused(m.refused[0], m.refused[1]);
      if (m.fresh) {
        var off = freshCanvas().transferControlToOffscreen();
        sent++;
        worker.postMessage({ canvas: off }, [off]);
      }
      if (m.opened) opened(m.opened, 0);
      if (m.cursor !== undefined) canvas.style.cursor = m.cursor ? '' : 'none';
      if (m.caption !== undefined && Module.setCaption) Module.setCaption(m.caption);
      if (m.pixels !== undefined && asked[m.pixels]) {
        var done = asked[m.pixels];
        delete asked[m.pixels];
        done(m.bitmap || canvas);
      }
      if (m.exit !== undefined && !s.ended) {
        finish();
        Module.onExit(m.exit);
      }
      if (m.abort !== undefined && !s.ended) {
        finish();
        Module.onAbort(m.abort);
      }
    }

    function run(program, wasm) {
      var url = URL.createObjectURL(new Blob(['self.genvProgram = function (Module) {\n', program,
                                              '\n};\n(', workerStart.toString(), ')();\n'],
                                             { type: 'text/javascript' }));
      worker = new Worker(url);
      URL.revokeObjectURL(url);
      worker.onmessage = function (e) { receive(e.data); };
      worker.onerror = function (e) {
        e.preventDefault();
        if (!s.ended) {
          finish();
          Module.onAbort(e.message || 'the program\'s worker failed');
        }
      };
      var off = canvas.transferControlToOffscreen();
      var size = Module.genvScreen ||
        [Math.round(screen.width * devicePixelRatio), Math.round(screen.height * devicePixelRatio)];
      var setup = Module.genvSetup ? String(Module.genvSetup) : null;
      worker.postMessage({ init: { canvas: off, screen: size, stepping: !!s.stepping, wasm: wasm,
                                   present: Module.genvPresent || null, setup: setup,
                                   visible: !document.hidden } },
                         wasm ? [off, wasm] : [off]);
    }

    listen(canvas);
    keyboard();
    s.focus();  // the screen has the keyboard from the start
    // While the page is hidden it draws nothing and the program's ticks wait.
    document.addEventListener('visibilitychange', function () { send({ visible: !document.hidden }); });

    // A page made as one file holds the program's sources: its links show them.
    Array.prototype.forEach.call(document.querySelectorAll('pre[data-source]'), function (pre) {
      Array.prototype.forEach.call(document.querySelectorAll('a[href]'), function (a) {
        if (a.getAttribute('href') !== pre.getAttribute('data-source')) return;
        a.href = URL.createObjectURL(new Blob([pre.textContent], { type: 'text/plain;charset=utf-8' }));
      });
    });
    var element = document.getElementById('genv-program');
    if (element.textContent.trim() !== '') {
      run(element.textContent, null);
      return;
    }
    load(element.getAttribute('data-src'), element.getAttribute('data-wasm'), Module, run);
  }

  // Loads the program's two files beside the page, saying on the page how much has
  // come, then runs them.
  function load(src, wasm, Module, run) {
    var got = {}, total = {};
    function progress() {
      var have = 0, all = 0, known = true;
      Object.keys(got).forEach(function (k) {
        have += got[k];
        if (total[k]) all += total[k]; else known = false;
      });
      var mb = function (n) { return (n / 1e6).toFixed(1) + ' MB'; };
      Module.setStatus('Loading… ' + mb(have) + (known && all ? ' of ' + mb(all) : ''));
    }
    function fetchBytes(file) {
      got[file] = 0;
      return fetch(file).then(function (response) {
        if (!response.ok) throw new Error(file + ': ' + response.status + ' ' + response.statusText);
        total[file] = Number(response.headers.get('Content-Length')) || 0;
        var reader = response.body.getReader(), parts = [];
        var more = function () {
          return reader.read().then(function (r) {
            if (r.done) return new Blob(parts).arrayBuffer();
            parts.push(r.value);
            got[file] += r.value.length;
            progress();
            return more();
          });
        };
        return more();
      });
    }
    Promise.all([fetchBytes(src), fetchBytes(wasm)]).then(function (both) {
      run(new TextDecoder().decode(both[0]), both[1]);
    }, function (e) {
      if (location.protocol === 'file:') {
        Module.onLoadFailed('This page was opened as a file, and a browser does not let such a page load ' +
          'its program (' + src + ' and ' + wasm + ' beside it). Open it from a web server instead - ' +
          'for example run "python3 -m http.server" in its folder and open http://localhost:8000/ - ' +
          'or make the page as one file (genv-web makes one by default), which opens as a file.');
      } else {
        Module.onLoadFailed('The program could not be loaded: ' + (e && e.message ? e.message : e));
      }
    });
  }

  window.GenvScreen = { start: start };
})();
