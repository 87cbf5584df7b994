// genv_web.js - the program's side of genv in the browser: it runs in a Web Worker of
// its own, draws its frames on the page's canvas through an OffscreenCanvas, takes input
// and timer steps as messages from the page (web/genv-screen.js, the page's side) and
// tells the page what the page and its tests read (Module.genv there). TrueType text is
// drawn by genv itself, on FreeType.
//
// Why a worker: the page's own thread then never runs the program, so however the
// program loops (without waiting, without drawing) the page answers and its End button
// works - it ends the worker. Why Asyncify still: a worker that blocks (Atomics.wait on
// shared memory) needs a cross-origin isolated page, which neither a page opened as a
// file nor a plain web server gives; so while the program waits for an event, Asyncify
// unwinds it and the worker's own event loop runs: messages from the page queue input
// and wake the program at once, a timeout wakes it when its next timer is due. After
// every frame it shows it yields too, so the browser shows the frame.
//
// Messages from the page: {init} (once: the canvas, the screen's size, stepping...),
// {input: [kind, sym, unicode, x, y, button, mod]}, {step: n}, {visible: bool},
// {canvas} (a fresh canvas asked for with {fresh}), {pixels: id}. To the page:
// {state}, {print: text, lines: n} (n whole lines, each ending in a new line), {opened}, {refused: [width, height]}, {fresh}, {cursor},
// {caption}, {saved: [{path, mtime, bytes} or {path, gone: true}]}, {exit}, {abort},
// {pixels: id, bitmap}.
//
// What the program prints and the files it writes reach the page in batches, not a
// message per line or per file: printing a line costs the program about what it costs on
// the desktop, and a program that writes ten thousand files sends each once. A batch
// goes when it is some milliseconds old or large, whenever the program waits or shows a
// frame, and at its end; the first few lines of a while go at once. Only the last
// milliseconds of a burst of printing can be missing when the page has to end a program
// that never waits again.
//
// SPDX-License-Identifier: Zlib

mergeInto(LibraryManager.library, {
  $GenvWeb__deps: ['$FS', '$ExceptionInfo'],
  $GenvWeb__postset: 'GenvWeb.init();',
  $GenvWeb: {
    queue: [],          // input not yet taken: [kind, sym, unicode, x, y, button, mod]
    wake: null,         // ends the current wait
    canvas: null,       // the OffscreenCanvas of the page's screen
    spoilt: false,      // the canvas has a context of a kind no longer wanted
    freshCanvas: null,  // takes the fresh canvas the page sends
    presenter: null,    // shows frames on the canvas: WebGL, or 2D where WebGL cannot
    resumed: 0,         // when the program last came back from a wait (performance.now)
    channel: null,      // a MessageChannel: a yield without a timer's minimum delay
    config: null,       // the page's {init}: screen, stepping, present, setup, visible
    visible: true,      // the page is shown: while it is hidden nothing is drawn
    pending: false,     // a frame was not shown because the page was hidden
    running: false,     // main has started: what is printed since is the program's
    ready: false,       // the runtime is up
    // What the page mirrors (its Module.genv): see post().
    state: { waiting: false, ticks: 0, inputs: 0, frames: 0, got: 0, presenter: null, visible: true,
             unpainted: 0, cost: { frames: 0, draw: 0, compare: 0, copy: 0, show: 0 } },
    untold: false,      // the state has changed since the page was last sent it
    unshown: false,     // the last frame has had no animation frame (a chance to be shown) yet
    painted: null,      // called when it has
    granted: 0,         // timer steps granted and not yet used (stepping)
    printed: [],        // lines printed and not yet sent
    printedBytes: 0,    // their length
    changed: {},        // files written, moved or removed since the last batch, by path
    changes: 0,         // how many
    sentAt: 0,          // when the last batch went (performance.now)
    lastAt: -1e9,       // when the last line was printed or file changed
    burst: 0,           // lines and files since the last 20 ms without any
    flushing: null,     // the timeout that sends a batch the program left behind
    aborting: false,    // the runtime is aborting: its own "Aborted(...)" line is not printed

    init: function() {
      // Printed before main starts (the loader's messages) goes to the console only.
      out = function(text) { if (GenvWeb.running) GenvWeb.print(text); else console.log(text); };
      err = function(text) {
        if (GenvWeb.running && !ABORT && !GenvWeb.aborting) GenvWeb.print(text);
        else console.warn(text);
      };
      Module['noInitialRun'] = true;
      Module['onExit'] = function(code) {
        GenvWeb.flush(true);
        GenvWeb.post({exit: code});
      };
      // The runtime calls this before it prints its own "Aborted(why)", which the page says
      // in its words instead.
      Module['onAbort'] = function(why) {
        GenvWeb.aborting = true;
        GenvWeb.flush(true);
        GenvWeb.post({abort: String(why === undefined ? '' : why)});
      };
      // A file the program has written goes to the page when it is closed (with the next
      // batch), and a file it moved or removed goes or moves there too: the page keeps
      // what was sent even when it has to end the worker of a program that never waits.
      var close = FS.close, unlink = FS.unlink, rename = FS.rename;
      FS.close = function(stream) {
        var result = close.apply(this, arguments);
        if (GenvWeb.running && (stream.flags & 3) !== 0) GenvWeb.change(stream.path);
        return result;
      };
      FS.unlink = function(path) {
        var where = GenvWeb.running ? GenvWeb.where(path) : null;
        var result = unlink.apply(this, arguments);
        if (where) GenvWeb.change(where);
        return result;
      };
      FS.rename = function(from, to) {
        var was = GenvWeb.running ? GenvWeb.where(from) : null;
        var result = rename.apply(this, arguments);
        if (was) {
          GenvWeb.change(was);
          GenvWeb.change(GenvWeb.where(to));
        }
        return result;
      };
      self.onmessage = function(e) { GenvWeb.receive(e.data); };
      GenvWeb.receive({init: Module['genvInit']});
      addOnPostRun(function() { GenvWeb.ready = true; GenvWeb.start(); });
    },

    post: function(message, transfer) {
      if (message.state === undefined && message.print === undefined) {
        message.state = GenvWeb.state;
        GenvWeb.untold = false;
      }
      self.postMessage(message, transfer || []);
    },

    receive: function(m) {
      var s = GenvWeb.state;
      if (m.init) {
        GenvWeb.config = m.init;
        GenvWeb.canvas = m.init.canvas;
        GenvWeb.visible = GenvWeb.state.visible = m.init.visible !== false;
        GenvWeb.start();
        return;
      }
      s.got++;
      if (m.input) GenvWeb.queue.push(m.input);
      if (m.step) GenvWeb.granted += m.step;
      if (m.canvas && GenvWeb.freshCanvas) GenvWeb.freshCanvas(m.canvas);
      if (m.pixels !== undefined) GenvWeb.sendPixels(m.pixels);
      if (m.visible !== undefined) {
        GenvWeb.visible = s.visible = m.visible;
        if (m.visible && GenvWeb.pending && !ABORT) {
          GenvWeb.pending = false;
          _genv_web_show_screen();
        }
      }
      GenvWeb.nudge();
      if (!GenvWeb.wake) GenvWeb.post({});  // taken while busy: the page still learns it
    },

    // The screen as the canvas shows it, as an ImageBitmap (tests read it).
    sendPixels: function(id) {
      var c = GenvWeb.canvas;
      if (!c || !c.width || !c.height) {
        GenvWeb.post({pixels: id, bitmap: null});
        return;
      }
      createImageBitmap(c).then(function(b) { GenvWeb.post({pixels: id, bitmap: b}, [b]); },
                                function() { GenvWeb.post({pixels: id, bitmap: null}); });
    },

    // main starts once the runtime is up and the page has sent the canvas.
    start: function() {
      if (!GenvWeb.ready || !GenvWeb.config || GenvWeb.running) return;
      if (GenvWeb.config.setup) new Function('return (' + GenvWeb.config.setup + ')')()(FS);
      GenvWeb.running = true;
      GenvWeb.post({started: true});
      GenvWeb.runMain();
    },

    // A path as the file system names it (absolute, normalised), or null.
    where: function(path) {
      try {
        return FS.lookupPath(path, {parent: false}).path;
      } catch (e) {
        return null;  // no such file: nothing changes on the page
      }
    },

    // A line the program printed: it goes with the next batch.
    print: function(text) {
      GenvWeb.printed.push(text);
      GenvWeb.printedBytes += text.length;
      GenvWeb.due();
    },

    // A file at `path` was written, moved or removed: it goes with the next batch.
    change: function(path) {
      if (!path || /^\/(dev|proc|tmp)(\/|$)/.test(path)) return;
      if (!GenvWeb.changed[path]) GenvWeb.changes++;
      GenvWeb.changed[path] = true;
      GenvWeb.due();
    },

    // The first few lines and files after 20 ms without any go at once (a program that
    // then never waits again has shown them); more go in a batch every 20 ms or when it
    // is large, or soon after, if the program lets the worker run before it prints again.
    due: function() {
      var t = performance.now();
      if (t - GenvWeb.lastAt > 20) GenvWeb.burst = 0;
      GenvWeb.lastAt = t;
      if (++GenvWeb.burst <= 8 || GenvWeb.printedBytes > (1 << 20) || GenvWeb.changes > 256 ||
          t - GenvWeb.sentAt > 20) {
        GenvWeb.flush(false);
      } else if (GenvWeb.flushing === null) {
        GenvWeb.flushing = setTimeout(function() { GenvWeb.flush(false); }, 20);
      }
    },

    // Sends what was printed and the files that changed; `last`: the program has ended,
    // and the files still open for writing go too.
    flush: function(last) {
      if (!last && !GenvWeb.printed.length && !GenvWeb.changes) return;
      if (GenvWeb.flushing !== null) clearTimeout(GenvWeb.flushing);
      GenvWeb.flushing = null;
      GenvWeb.sentAt = performance.now();
      if (last) {
        FS.streams.forEach(function(stream) {
          if (stream && (stream.flags & 3) !== 0 && stream.path) GenvWeb.change(stream.path);
        });
        if (GenvWeb.flushing !== null) clearTimeout(GenvWeb.flushing);
        GenvWeb.flushing = null;
      }
      if (GenvWeb.printed.length) {
        var lines = GenvWeb.printed;
        GenvWeb.printed = [];
        GenvWeb.printedBytes = 0;
        GenvWeb.post({print: lines.join('\n') + '\n', lines: lines.length});
      }
      if (!GenvWeb.changes) return;
      var saved = [], transfer = [];
      Object.keys(GenvWeb.changed).forEach(function(path) {
        var st = null;
        try {
          st = FS.stat(path);
        } catch (e) {
          // removed (or moved away): the page drops it
        }
        if (st && FS.isFile(st.mode)) {
          var bytes = FS.readFile(path);
          saved.push({path: path, mtime: +st.mtime, bytes: bytes});
          transfer.push(bytes.buffer);
        } else {
          saved.push({path: path, gone: true});
        }
      });
      GenvWeb.changed = {};
      GenvWeb.changes = 0;
      GenvWeb.post({saved: saved}, transfer);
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
    // page shows it), unless it has already.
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

    // ---------------------------------------------------------------------------
    // Showing frames: only the rectangle that changed. The screen's 0x00RRGGBB words
    // (bytes B, G, R, 0) are shown from the program's memory as they are: where a GPU
    // draws WebGL, it takes them as a texture and swaps red and blue as it draws;
    // otherwise (no GPU: WebGL drawn by the processor costs far more, or a screen larger
    // than WebGL's textures) a 2D canvas gets them through one ImageData kept for the
    // screen. The page's genvPresent ('webgl' or '2d') chooses, for tests and benchmarks.
    // A canvas takes one kind of context for good: WebGL is tried on a canvas of its
    // own first, and a screen of another kind than the last gets a fresh canvas.
    // ---------------------------------------------------------------------------

    // Whether WebGL can show a width x height screen here, judged on a canvas of its own.
    webglFits: function(width, height) {
      if (typeof OffscreenCanvas === 'undefined') return false;
      var gl = new OffscreenCanvas(1, 1).getContext('webgl2');
      if (!gl) return false;
      var max = gl.getParameter(gl.MAX_TEXTURE_SIZE), fits = width <= max && height <= max;
      if (GenvWeb.config.present !== 'webgl') {
        var info = gl.getExtension('WEBGL_debug_renderer_info');
        var renderer = info ? String(gl.getParameter(info.UNMASKED_RENDERER_WEBGL)) : '';
        if (/SwiftShader|llvmpipe|softpipe|Software/i.test(renderer)) fits = false;
      }
      var lose = gl.getExtension('WEBGL_lose_context');
      if (lose) lose.loseContext();
      return fits;
    },

    webgl: function(c, width, height) {
      var gl = c.getContext('webgl2', {alpha: false, antialias: false, depth: false, stencil: false,
                                       premultipliedAlpha: false, preserveDrawingBuffer: true});
      if (!gl) return null;
      if (gl.drawingBufferWidth !== width || gl.drawingBufferHeight !== height) return null;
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

    // The 2D canvas takes the screen as bytes R, G, B, 255, which the program keeps
    // beside it (`rgba`, made for this kind): put straight from its memory.
    canvas2d: function(c, width, height) {
      // Browsers refuse 2D canvases beyond about 2^28 pixels, some sooner.
      if (width * height > 8192 * 8192) return null;
      var context = c.getContext('2d', {alpha: false});
      if (!context) return null;
      context.fillStyle = '#000';
      context.fillRect(0, 0, width, height);
      var image = null;
      return {
        kind: '2d',
        show: function(pixels, pitch, x, y, w, h, rgba) {
          if (!image || image.data.buffer !== HEAPU8.buffer || image.data.byteOffset !== rgba) {
            var bytes = new Uint8ClampedArray(HEAPU8.buffer, rgba, 4 * width * height);
            image = new ImageData(bytes, width, height);
          }
          context.putImageData(image, 0, 0, x, y, w, h);
        }
      };
    },

    // Asks the page for a fresh canvas in the place of the spoilt one; `then` goes on.
    replaceCanvas: function(then) {
      GenvWeb.freshCanvas = function(c) {
        GenvWeb.freshCanvas = null;
        GenvWeb.canvas = c;
        GenvWeb.spoilt = false;
        then();
      };
      GenvWeb.post({fresh: true});
    },

    // Opens a width x height screen; done('webgl' or '2d') once the canvas shows it,
    // done(false) when it cannot (the canvas is then empty).
    open: function(width, height, done) {
      var want = GenvWeb.config.present === '2d' || !GenvWeb.webglFits(width, height) ? '2d' : 'webgl';
      var attempt = function() {
        if (GenvWeb.spoilt || (GenvWeb.presenter && GenvWeb.presenter.kind !== want)) {
          GenvWeb.replaceCanvas(attempt);
          return;
        }
        var c = GenvWeb.canvas;
        c.width = width;
        c.height = height;
        var p = want === 'webgl' ? GenvWeb.webgl(c, width, height) : GenvWeb.canvas2d(c, width, height);
        if (!p && want === 'webgl') {  // WebGL after all cannot: 2D on a fresh canvas
          GenvWeb.spoilt = true;
          want = '2d';
          GenvWeb.replaceCanvas(attempt);
          return;
        }
        if (!p) {
          c.width = c.height = 0;
          GenvWeb.spoilt = GenvWeb.spoilt || want === 'webgl';
          done(false);
          return;
        }
        GenvWeb.presenter = p;
        GenvWeb.state.presenter = p.kind;
        GenvWeb.post({opened: [width, height]});
        done(p.kind);
      };
      attempt();
    },

    // Lets the browser run for a moment: show what was drawn, take messages. A program
    // that has kept the worker busy for longer than a display frame waits for the next
    // animation frame (the canvas's frame is then shown); otherwise the next task will
    // do, without a timer's delay.
    // Each yield's message on the channel is paired with its own callback (a queue, in
    // the order posted): an animation frame that comes after its yield went on by the
    // timeout posts one more message with a spent callback, which then wakes nothing,
    // and takes no later yield's place.
    yieldFrame: function(done) {
      var busy = performance.now() - GenvWeb.resumed > 16;
      var ch = GenvWeb.channel;
      if (!ch) {
        ch = GenvWeb.channel = new MessageChannel();
        ch.queue = [];
        ch.port1.onmessage = function() { ch.queue.shift()(); };
      }
      var frame = null, late = null;
      var once = function() {
        if (frame !== null) cancelAnimationFrame(frame);
        if (late !== null) clearTimeout(late);
        frame = late = null;
        if (done) { var f = done; done = null; f(); }
      };
      var next = function() {
        frame = null;
        ch.queue.push(once);
        ch.port2.postMessage(0);
      };
      if (busy && GenvWeb.visible && typeof requestAnimationFrame === 'function') {
        frame = requestAnimationFrame(next);
        late = setTimeout(once, 100);  // no animation frames after all: go on anyway
      } else {
        next();
      }
    }
  },

  // The screen's size: the page's ?size, else the device's screen in device pixels.
  genv_web_screen_width__deps: ['$GenvWeb'],
  genv_web_screen_width: function() { return GenvWeb.config.screen[0]; },
  genv_web_screen_height__deps: ['$GenvWeb'],
  genv_web_screen_height: function() { return GenvWeb.config.screen[1]; },

  // When the canvas can show a screen of this size, 1 if it takes the screen's words
  // and 2 if bytes R, G, B, 255; else 0 (the canvas is then empty).
  genv_web_open__deps: ['$GenvWeb'],
  genv_web_open: function(width, height) {
    return Asyncify.handleSleep(function(wakeUp) {
      GenvWeb.open(width, height, function(kind) {
        if (!ABORT) wakeUp(kind === 'webgl' ? 1 : kind === '2d' ? 2 : 0);
      });
    });
  },

  // 1 while the page is shown; while it is hidden, frames are not drawn.
  genv_web_visible__deps: ['$GenvWeb'],
  genv_web_visible: function() {
    if (!GenvWeb.visible) GenvWeb.pending = true;
    return GenvWeb.visible ? 1 : 0;
  },

  // Shows the rectangle (x, y, width, height) of the screen, which changed (width 0:
  // nothing did, but a frame was shown all the same): `pixels` is the screen's first
  // row in the program's memory, `pitch` the bytes from a row to the next; `rgba` the
  // same as bytes R, G, B, 255 where the canvas takes those. `compare` and `copy` are
  // the ms the frame's compare and copy took, `since` when they began.
  genv_web_present__deps: ['$GenvWeb'],
  genv_web_present: function(pixels, pitch, x, y, width, height, since, compare, copy, rgba) {
    var t = performance.now();
    if (width > 0) GenvWeb.presenter.show(pixels, pitch, x, y, width, height, rgba);
    var s = GenvWeb.state, c = s.cost;
    // A frame drawn over one that never had an animation frame: that one was not seen.
    if (GenvWeb.unshown) s.unpainted++;
    if (typeof requestAnimationFrame === 'function') {
      GenvWeb.unshown = true;
      requestAnimationFrame(function() {
        GenvWeb.unshown = false;
        if (GenvWeb.painted) GenvWeb.painted();
      });
    }
    s.frames++;
    c.frames++;
    c.draw += Math.max(0, since - GenvWeb.resumed);
    c.compare += compare;
    c.copy += copy;
    c.show += performance.now() - t;
    GenvWeb.flush(false);
    GenvWeb.post({});
  },

  genv_web_poll__deps: ['$GenvWeb'],
  genv_web_poll: function(out) {
    var ev = GenvWeb.queue.shift();
    if (!ev) return 0;
    for (var i = 0; i < 7; i++) HEAP32[(out >> 2) + i] = ev[i];
    GenvWeb.state.inputs++;
    return 1;
  },

  // -1 when ticks follow the clock; otherwise 1 (and one granted step used) or 0. While
  // the page is hidden no tick comes: the ticks missed meanwhile are dropped, as those
  // of a long frame are.
  genv_web_take_tick__deps: ['$GenvWeb'],
  genv_web_take_tick: function() {
    if (!GenvWeb.config.stepping) return GenvWeb.visible ? -1 : 0;
    if (GenvWeb.granted <= 0) return 0;
    GenvWeb.granted--;
    return 1;
  },

  genv_web_timer_fired__deps: ['$GenvWeb'],
  // The tick reaches the page with the frame it brings, or when the program next waits.
  genv_web_timer_fired: function() {
    GenvWeb.state.ticks++;
    GenvWeb.untold = true;
  },

  // Yields to the browser: for ms milliseconds at most, woken early by input; -1: until
  // input or a step arrives; -2: just long enough to show the frame and take input; -3:
  // until the last frame has had an animation frame (a quarter of a second at most:
  // a browser too busy to show frames does not stop the program).
  genv_web_wait__deps: ['$GenvWeb'],
  genv_web_wait: function(ms) {
    return Asyncify.handleSleep(function(wakeUp) {
      var s = GenvWeb.state, timeout = null;
      var resume = function() {
        if (ABORT) return;  // stopped meanwhile: the program never goes on
        GenvWeb.resumed = performance.now();
        wakeUp();
      };
      if (ms === -3) {
        if (!GenvWeb.unshown) {
          wakeUp();  // at once, without unwinding
          return;
        }
        var late = setTimeout(function() { GenvWeb.painted(); }, 250);
        GenvWeb.painted = function() {
          GenvWeb.painted = null;
          clearTimeout(late);
          resume();
        };
        return;
      }
      GenvWeb.flush(false);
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
      var more = GenvWeb.queue.length > 0 || (GenvWeb.config.stepping && GenvWeb.granted > 0);
      s.waiting = ms < 0 && !more;
      if (s.waiting || GenvWeb.untold) GenvWeb.post({});
      if (more) ms = 0;
      if (ms >= 0) timeout = setTimeout(GenvWeb.wake, ms);
    });
  },

  // The program asked for a width x height screen that could not be had: the page says
  // why, with a size that works.
  genv_web_refused__deps: ['$GenvWeb'],
  genv_web_refused: function(width, height) { GenvWeb.post({refused: [width, height]}); },

  genv_web_cursor__deps: ['$GenvWeb'],
  genv_web_cursor: function(on) { GenvWeb.post({cursor: !!on}); },

  genv_web_caption__deps: ['$GenvWeb'],
  genv_web_caption: function(title) { GenvWeb.post({caption: UTF8ToString(title)}); }
});
