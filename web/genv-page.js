// genv-page.js - starts a genv program on its page and gives it the page's controls.
//
// The canvas is the program's screen. Its size (what primary_screen_size() gives) is
// the device's screen in device pixels, or WIDTHxHEIGHT from the address's
// ?size=WIDTHxHEIGHT (each side 1 to 16383); an invalid size is noted on the page and
// the device's size used. The screen is shown scaled to fit the window (enlarged by
// whole steps with sharp pixels, shrunk smoothly), and 1:1 in full screen.
//
// Under the screen: End (the window-close request; pressed again, it stops the
// program), Run again once it has ended, Full screen, Screenshot (a PNG file), the
// status, the files the program saved (to download) and what it printed.
//
// Tests add ?step: timer ticks then come only from Module.genv.step(n), so a frame
// can be caught after an exact number of ticks.
//
// The program runs in a Web Worker (genv-screen.js loads and starts it): the page's
// thread stays free whatever the program does. What this script gives it is the Module
// object below; what it reads back is Module.genv, whose shape genv-screen.js
// describes: waiting, ticks, inputs, frames, unpainted, presenter, visible, ended,
// exitStatus, and step(n), close() (a program that has not ended a second later is
// stopped), focus(), stop(why), saved() and read(path) (mirrored from the worker:
// synchronous as before), and pixels() (a promise of the screen as shown).
// Module.canvas is the screen's canvas; it may be replaced by a fresh one when a screen
// of another kind is opened.
(function () {
  'use strict';
  var params = new URLSearchParams(window.location.search);
  var $ = function (id) { return document.getElementById(id); };
  var stage = $('stage'), status = $('status'), output = $('output');
  var name = (window.location.pathname.split('/').pop() || 'screen').replace(/\.html?$/, '');

  var size = null;
  if (params.has('size')) {
    var asked = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(params.get('size'));
    if (asked && +asked[1] <= 16383 && +asked[2] <= 16383) size = [+asked[1], +asked[2]];
    else {
      $('note').textContent = '?size=' + params.get('size') + ' is not a screen size WIDTHxHEIGHT ' +
        '(each side 1 to 16383): the screen has the size of this device\'s.';
      $('note').hidden = false;
    }
  }

  var ended = false;
  function show(text, end) {
    status.textContent = text;
    if (end) {
      ended = true;
      status.className = 'ended';
      $('end').hidden = true;
      $('restart').hidden = false;
      hint();
      listFiles();
    }
  }
  function print(text) {
    output.textContent += text + '\n';
  }

  // Where the keyboard goes, under the buttons.
  function hint() {
    var has = stage.contains(document.activeElement);
    $('hint').textContent = ended ? '' : has ? 'Keys go to the program.'
      : 'Click the screen to give it the keyboard.';
  }
  stage.addEventListener('focusin', hint);
  stage.addEventListener('focusout', hint);

  // The screen's shown size: 1:1 in device pixels in full screen (smaller only when
  // the device is smaller); otherwise as large as the window lets, by whole steps
  // when enlarged.
  function fit() {
    var c = Module.canvas;
    if (!c.width || !c.height) return;
    var ratio = window.devicePixelRatio || 1;
    var w = c.width / ratio, h = c.height / ratio;
    var room = document.fullscreenElement === stage ? [stage.clientWidth, stage.clientHeight]
      : [document.documentElement.clientWidth - 16,
         window.innerHeight - stage.getBoundingClientRect().top - window.scrollY - 120];
    var scale = Math.min(room[0] / w, room[1] / h);
    if (document.fullscreenElement === stage) scale = Math.min(scale, 1);
    else if (scale >= 1) scale = Math.floor(scale);
    scale = Math.max(scale, 1 / Math.max(w, h));
    c.style.width = w * scale + 'px';
    c.style.height = h * scale + 'px';
    c.style.imageRendering = scale * ratio >= 1 ? 'pixelated' : 'auto';
  }
  window.addEventListener('resize', fit);
  // In full screen Esc is the program's (held down, it leaves full screen), where the
  // browser lets a page have it.
  document.addEventListener('fullscreenchange', function () {
    if (document.fullscreenElement && navigator.keyboard && navigator.keyboard.lock) {
      navigator.keyboard.lock(['Escape']).catch(function () {});
    }
    if (document.fullscreenElement) Module.genv.focus();
    fit();
  });

  $('fullscreen').addEventListener('click', function () {
    if (document.fullscreenElement) document.exitFullscreen();
    else stage.requestFullscreen().catch(function (e) { print('Full screen: ' + e.message); });
  });
  if (!document.fullscreenEnabled) $('fullscreen').hidden = true;

  var closing = false;
  $('end').addEventListener('click', function () {
    if (ended) return;
    if (!closing) {
      closing = true;
      Module.genv.close();
      $('end').textContent = 'Stop now';
    } else {
      Module.genv.stop();
    }
  });
  $('restart').addEventListener('click', function () { window.location.reload(); });

  // Offers a file to download: a link under the screen.
  function offer(list, file, blob) {
    var li = document.createElement('li'), a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = file;
    a.textContent = 'Download ' + file;
    li.appendChild(a);
    list.appendChild(li);
  }
  var listed = '';  // the files offered, as "path mtime" lines
  function listFiles() {
    var list = $('files');
    if (!Module.genv.saved) return;
    var saved = Module.genv.saved();
    var now = saved.map(function (f) { return f.path + ' ' + f.mtime; }).join('\n');
    if (now === listed) return;
    listed = now;
    Array.prototype.forEach.call(list.querySelectorAll('a'), function (a) { URL.revokeObjectURL(a.href); });
    list.textContent = '';
    saved.forEach(function (f) { offer(list, f.path.split('/').pop(), new Blob([Module.genv.read(f.path)])); });
  }
  setInterval(function () { if (!ended) listFiles(); }, 1000);

  $('shot').addEventListener('click', function () {
    Module.canvas.toBlob(function (blob) {
      if (!blob) return;
      var a = document.createElement('a');
      a.href = URL.createObjectURL(blob);
      a.download = name + '.png';
      document.body.appendChild(a);
      a.click();
      document.body.removeChild(a);
      setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
    }, 'image/png');
  });

  // Errors no one caught end the program visibly.
  function failed(why) {
    if (ended) return;
    Module.genv.ended = true;
    show('The program has stopped with an error: ' + why, true);
  }
  window.addEventListener('error', function (e) { failed(e.message); });
  window.addEventListener('unhandledrejection', function (e) {
    failed(e.reason && e.reason.message ? e.reason.message : String(e.reason));
  });

  window.Module = {
    canvas: $('screen'),
    genvScreen: size,
    genv: { stepping: params.has('step'), ended: false, exitStatus: null },
    print: print,
    printErr: print,
    screenOpened: function () { fit(); hint(); },
    setCaption: function (text) {
      $('caption').textContent = text;
      document.title = text + ' — genv';
    },
    setStatus: function (text) { if (!ended) show(text); },
    onRuntimeInitialized: function () { show('Running.'); },
    onExit: function (code) {
      Module.genv.ended = true;
      Module.genv.exitStatus = code;
      show(code === 0 ? 'The program has ended.' : 'The program has ended (exit status ' + code + ').', true);
    },
    onAbort: function (what) {
      Module.genv.ended = true;
      show('The program has stopped with an error: ' + (what || 'it called abort()'), true);
    },
    onStopped: function (why) {
      Module.genv.ended = true;
      show('The page stopped the program' + (why ? ': ' + why : '') + '.', true);
    },
    onLoadFailed: function (text) {
      Module.genv.ended = true;
      show(text, true);
      $('restart').hidden = true;
    }
  };
  GenvScreen.start(window.Module);
})();
