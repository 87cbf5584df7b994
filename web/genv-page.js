// genv-page.js - starts a genv program on its page and gives it the page's controls.
//
// The canvas is the program's screen. Its size (what primary_screen_size() gives) is
// the device's screen in device pixels, or WIDTHxHEIGHT from the address's
// ?size=WIDTHxHEIGHT (each side 1 to 16383); an invalid size is noted on the page and
// the device's size used. Where device pixels are so small that the built-in font's
// 17-pixel glyphs would be less than 8 CSS pixels high (a phone's), the device's screen
// counts in whole steps of device pixels instead - CSS pixels where the ratio is whole -
// and the page says so. The screen is shown scaled to fit the window (enlarged by whole
// steps with sharp pixels, shrunk smoothly; a side too thin to see is stretched), and
// 1:1 in full screen. A size the page cannot show is explained, with one it can.
//
// Under the screen: End (the window-close request; pressed again, it stops the
// program), Run again once it has ended, Full screen, Screenshot (a PNG file), on touch
// devices Keyboard (the device's own keyboard, whose keys reach the program as typed
// text), the status, the files the program saved (to download) and what it printed.
//
// The keyboard: the screen takes every key but the browser's own, Tab too; Shift+Tab,
// which the program never gets, leaves the screen for the buttons. After a button has
// done its work the keyboard goes back to the screen, unless the button sent it
// elsewhere. When the program ends, a full-screen page leaves full screen to say how.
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

  // Device pixels to a screen pixel: 1, or on a device whose pixels would make the
  // built-in font too small to read, the whole number of them nearest below a CSS pixel.
  var ratio = window.devicePixelRatio || 1;
  var unit = 1, units = '';
  if (!size && 17 / ratio < 8) {
    unit = Math.floor(ratio);
    size = [Math.max(1, Math.floor(Math.round(screen.width * ratio) / unit)),
            Math.max(1, Math.floor(Math.round(screen.height * ratio) / unit))];
    units = 'The screen, ' + size[0] + ' × ' + size[1] + ', counts in ' +
      (unit === ratio ? 'CSS pixels (' + unit + ' device pixels each)'
                      : 'steps of ' + unit + ' device pixels') +
      ', so that its text can be read; ?size=WIDTHxHEIGHT sets another size.';
  }

  // The largest screen the page shows: the pixels of its canvas (as genv_web.js draws
  // it where there is no GPU), and the program's memory, which holds the screen twice
  // (what is drawn and what was shown).
  var largestPixels = 8192 * 8192, memoryBytes = 2048 * 1024 * 1024;
  // Why the page cannot show a w x h screen, or '' when it can.
  function tooLarge(w, h) {
    var why = [], need = 8 * w * h;
    if (need > memoryBytes - (64 << 20)) {
      why.push('its pixels need ' + Math.ceil(need / 1048576) + ' MB of the program\'s memory, ' +
               'which holds ' + memoryBytes / 1048576 + ' MB at most, the program included');
    }
    if (w * h > largestPixels) why.push('the page shows at most 8192 × 8192 pixels (' + largestPixels + ')');
    return why.join(', and ');
  }
  // A note of why the screen could not be had, with a link to the page at a size of the
  // same shape that it can show.
  function explainSize(w, h) {
    var why = tooLarge(w, h);
    if (!why) return;
    var k = Math.sqrt(largestPixels / (w * h));
    var fit = [Math.max(1, Math.floor(w * k)), Math.max(1, Math.floor(h * k))];
    var there = new URLSearchParams(params);
    there.set('size', fit[0] + 'x' + fit[1]);
    var note = $('note'), a = document.createElement('a');
    note.textContent = 'The browser cannot give this page a ' + w + ' × ' + h + ' screen: ' + why +
      '. A size that works: ';
    a.href = '?' + there.toString().replace(/%2C/g, ',');
    a.textContent = '?size=' + fit[0] + 'x' + fit[1];
    note.appendChild(a);
    note.appendChild(document.createTextNode('.'));
    note.hidden = false;
  }

  // Leaves full screen, if the page is in it, then calls then(): the page's buttons
  // cannot take the keyboard before (the rest of the page is inert in full screen).
  function leaveFullScreen(then) {
    if (document.fullscreenElement) document.exitFullscreen().then(then, then);
    else then();
  }

  var ended = false, opened = false;
  // A touch device: a finger gives the screen the keys, Keyboard brings up the device's keyboard.
  var touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  function show(text, end) {
    status.textContent = text;
    if (end) {
      ended = true;
      status.className = 'ended';
      // The keyboard that was the screen's or End's goes to Run again.
      var had = document.activeElement;
      $('end').hidden = true;
      $('restart').hidden = false;
      leaveFullScreen(function () {
        if (!had || had === document.body || had === $('end') || stage.contains(had)) {
          $('restart').focus({preventScroll: true});
        }
      });
      if (!opened) explainSize(Module.genvScreen ? Module.genvScreen[0] : Math.round(screen.width * ratio),
                               Module.genvScreen ? Module.genvScreen[1] : Math.round(screen.height * ratio));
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
    $('hint').textContent = ended ? ''
      : has ? 'Keys go to the program, Tab too; Shift+Tab leaves the screen.'
      : touch ? 'Touch the screen to give it the keys.' : 'Click the screen to give it the keyboard.';
  }
  stage.addEventListener('focusin', hint);

  // The page's buttons that can be used now.
  var buttons = function () {
    var all = $('controls').querySelectorAll('button');
    return Array.prototype.filter.call(all, function (b) { return !b.hidden; });
  };

  // Shift+Tab leaves the screen (and full screen, where the buttons are not) for the
  // first button; the program never sees it.
  var held = {};  // keys the program has seen pressed and not released: their events
  stage.addEventListener('keydown', function (e) {
    if (e.key === 'Tab' && e.shiftKey && !e.ctrlKey && !e.altKey && !e.metaKey) {
      e.preventDefault();
      e.stopPropagation();
      leaveFullScreen(function () {
        if (buttons().length) buttons()[0].focus();
      });
    }
  }, true);
  stage.addEventListener('keydown', function (e) {
    if (e.isTrusted && (e.defaultPrevented || /^(Shift|Control|Alt|Meta|OS)$/.test(e.key))) {
      held[e.code || e.key] = e;
    }
  });
  stage.addEventListener('keyup', function (e) { delete held[e.code || e.key]; }, true);
  // When the keyboard leaves the screen, the keys still held down are released for the
  // program (Shift, after Shift+Tab): their own releases go elsewhere.
  stage.addEventListener('focusout', function (e) {
    if (!stage.contains(e.relatedTarget)) {
      Object.keys(held).forEach(function (code) {
        var down = held[code];
        delete held[code];
        down.target.dispatchEvent(new KeyboardEvent('keyup', {
          key: down.key, code: down.code, location: down.location, bubbles: true, cancelable: true
        }));
      });
    }
    hint();
  });

  // The screen's shown size: 1:1 in full screen (a screen pixel as `unit` device
  // pixels; smaller only when the device is smaller); otherwise as large as the window
  // lets with the controls under it, by whole steps when enlarged.
  function fit() {
    var c = Module.canvas;
    if (!c.width || !c.height) return;
    var w = c.width * unit / ratio, h = c.height * unit / ratio;
    var page = document.documentElement;
    var room = document.fullscreenElement === stage ? [stage.clientWidth, stage.clientHeight]
      : [page.clientWidth - 16, page.clientHeight - stage.getBoundingClientRect().top - window.scrollY - 120];
    var scale = Math.min(room[0] / w, room[1] / h);
    if (document.fullscreenElement === stage) scale = Math.min(scale, 1);
    else if (scale >= 1) scale = Math.floor(scale);
    scale = Math.max(scale, 1 / Math.max(w, h));
    // A side shown thinner than this is stretched to it, so that it can be seen.
    var least = 16, stretched = Math.min(w, h) * scale < least;
    c.style.width = Math.max(w * scale, least) + 'px';
    c.style.height = Math.max(h * scale, least) + 'px';
    c.style.imageRendering = scale * ratio >= 1 ? 'pixelated' : 'auto';
    var said = [units];
    if (stretched) said.push('The screen, ' + c.width + ' × ' + c.height + ', is stretched to be seen.');
    $('shown').textContent = said.join(' ').trim();
    $('shown').hidden = !$('shown').textContent;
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

  // On a touch device the device's keyboard comes only with the Keyboard button (a
  // touch on the screen gives it the keys without covering it): the keys' text field
  // then asks for a keyboard of text, whose keys reach the program as typed text does.
  var typing = false;
  function keysField() {
    return stage.querySelector('textarea');
  }
  function offerKeyboard() {
    var f = keysField();
    if (!touch || !f) return;
    f.setAttribute('inputmode', typing ? 'text' : 'none');
    $('keyboard').setAttribute('aria-pressed', String(typing));
  }
  $('keyboard').hidden = !touch;
  $('keyboard').addEventListener('click', function () {
    typing = !typing;
    offerKeyboard();
    var f = keysField();
    if (f && document.activeElement === f) f.blur();  // the device looks again when it is focused
    Module.genv.focus();
  });

  // After a button has done its work, the keyboard goes back to the screen, unless the
  // button sent it elsewhere.
  $('controls').addEventListener('click', function (e) {
    var b = e.target.closest('button'), now = document.activeElement;
    if (b && !ended && (!now || now === b || now === document.body)) Module.genv.focus();
  });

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
    screenOpened: function () {
      opened = true;
      offerKeyboard();
      fit();
      hint();
    },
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
  offerKeyboard();
})();
