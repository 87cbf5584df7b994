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
//
// SPDX-License-Identifier: Zlib
(function () {
  'use strict';
  var params = new URLSearchParams(window.location.search);
  var $ = function (id) { return document.getElementById(id); };
  var stage = $('stage'), status = $('status'), output = $('output');
  // The program's name (Screenshot and the output's download are named after it).
  var name = document.body.getAttribute('data-name') ||
    (window.location.pathname.split('/').pop() || 'screen').replace(/\.html?$/, '');
  var title = document.title;  // the banner's title, which the tab shows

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
    var why = [], need = 8 * w * h, room = memoryBytes - (64 << 20);
    if (need > room) {
      why.push('its pixels need ' + Math.ceil(need / 1048576) + ' MB of memory, more than the ' +
               room / 1048576 + ' MB a page\'s program can have for them (' + memoryBytes / 1048576 +
               ' MB in all, less what the program itself takes)');
    }
    if (w * h > largestPixels) why.push('the page shows at most 8192 × 8192 pixels (' + largestPixels + ')');
    return why.join(', and ');
  }
  // The screen size the page gives a program: ?size=, or the device's.
  function pageSize() {
    return Module.genvScreen || [Math.round(screen.width * ratio), Math.round(screen.height * ratio)];
  }
  // A note of why the screen could not be had, with a link to the page at a size of the
  // same shape that it can show.
  function explainSize(w, h, asked) {
    var why = tooLarge(w, h);
    if (!why && !asked) return;
    if (!why) why = 'the browser did not give it one';
    var k = Math.min(1, Math.sqrt(largestPixels / (w * h)));
    var fit = [Math.max(1, Math.floor(w * k)), Math.max(1, Math.floor(h * k))];
    var there = new URLSearchParams(params);
    there.set('size', fit[0] + 'x' + fit[1]);
    var note = $('note'), a = document.createElement('a');
    note.textContent = (asked ? 'The program asked for a ' + w + ' × ' + h + ' screen, which this page ' +
      'cannot give it: ' : 'The browser cannot give this page a ' + w + ' × ' + h + ' screen: ') + why +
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

  var ended = false, opened = false, refused = false;
  // A touch device: a finger gives the screen the keys, Keyboard brings up the device's keyboard.
  var touch = navigator.maxTouchPoints > 0 || window.matchMedia('(pointer: coarse)').matches;
  if (touch) document.body.classList.add('touch');  // targets for fingers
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
      if (!opened && !refused) explainSize(pageSize()[0], pageSize()[1]);
      hint();
      fit();  // the status may have grown: it stays in sight
    }
  }

  // What the program printed: the output area shows the last lines (at most tailLines
  // of them and about tailChars characters), kept as a row of text nodes, one per batch,
  // so that a batch costs what it holds; the lines before are counted, and the output
  // can be downloaded: its first keptChars characters (32 Mi; a program that prints
  // without end would otherwise fill the page's memory), and a line on what was not kept.
  var tailLines = 2000, tailChars = 1 << 20, keptChars = 32 << 20;
  var everything = [];              // the output kept for download, in batches of text
  var kept = 0;                     // characters in it
  var notKept = 0;                  // lines printed after it was full
  var total = 0;                    // lines printed
  var shownLines = 0, shownChars = 0;
  var pieces = [];                  // the text nodes shown: {node, lines}
  // `text`: whole lines, each ending in a new line; `lines`: how many.
  function printText(text, lines) {
    if (!lines) return;
    if (notKept === 0 && kept + text.length <= keptChars) {
      everything.push(text);
      kept += text.length;
    } else {
      notKept += lines;
    }
    total += lines;
    var node = document.createTextNode(text);
    output.appendChild(node);
    pieces.push({ node: node, lines: lines });
    shownLines += lines;
    shownChars += text.length;
    // Lines go from the front, whole pieces or their first lines, but never the last.
    for (;;) {
      var first = pieces[0], cut = shownLines - tailLines, excess = shownChars - tailChars;
      if (cut <= 0 && (excess <= 0 || shownLines <= 1)) break;
      var data = first.node.data, from = 0, n = 0;
      while (n < first.lines && (n < cut || from < excess)) {
        from = data.indexOf('\n', from) + 1;
        n++;
      }
      if (n === first.lines && pieces.length === 1) {
        n--;
        from = data.lastIndexOf('\n', data.length - 2) + 1;
      }
      if (n === 0) break;
      if (n === first.lines) {
        output.removeChild(first.node);
        pieces.shift();
      } else {
        first.node.data = data.substring(from);
        first.lines -= n;
      }
      shownLines -= n;
      shownChars -= from;
    }
    var earlier = total - shownLines;
    if (earlier > 0) {
      $('earlier-count').textContent = earlier + (earlier === 1 ? ' earlier line' : ' earlier lines') +
        ' not shown.';
      $('earlier').hidden = false;
    }
  }
  function print(text) { printText(text + '\n', 1); }
  $('download-files').addEventListener('click', function (e) {
    e.preventDefault();
    downloadBlob(zipOfFiles(), name + '-files.zip');
  });
  // Offers `blob` for download as the file `file`.
  function downloadBlob(blob, file) {
    var a = document.createElement('a');
    a.href = URL.createObjectURL(blob);
    a.download = file;
    document.body.appendChild(a);
    a.click();
    document.body.removeChild(a);
    setTimeout(function () { URL.revokeObjectURL(a.href); }, 60000);
  }
  $('download-output').addEventListener('click', function (e) {
    e.preventDefault();
    var note = notKept === 0 ? [] :
      ['[' + notKept + (notKept === 1 ? ' more line' : ' more lines') +
       ' not kept: the page keeps the first 32 MiB of the output]\n'];
    downloadBlob(new Blob(everything.concat(note), { type: 'text/plain;charset=utf-8' }),
                 name + '-output.txt');
  });

  // Where the keyboard goes, under the buttons.
  function hint() {
    var has = stage.contains(document.activeElement);
    $('hint').hidden = touch;  // a touch device has no Tab to tell of
    $('hint').textContent = ended || touch ? ''
      : has ? 'Keys go to the program, Tab too; Shift+Tab leaves the screen.'
      : 'Click the screen to give it the keyboard.';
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
    // Under the screen, within the first screenful: the buttons and the status, with
    // room for a second line of it (how the program ended).
    var below = status.getBoundingClientRect().bottom - stage.getBoundingClientRect().bottom;
    var line = parseFloat(getComputedStyle(status).lineHeight) || 21;
    var room = document.fullscreenElement === stage ? [stage.clientWidth, stage.clientHeight]
      : [page.clientWidth - 16,
         page.clientHeight - stage.getBoundingClientRect().top - window.scrollY - below - line - 12];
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

  // The files the program saved, to download: a link each under the screen, made when
  // the file is first saved, given the new bytes when it is saved again, gone when the
  // program removes it; only the links of files that changed are touched. A file of up
  // to a megabyte is linked as a data: URL; a larger one gets its blob: URL when the
  // link is about to be used (a blob: URL costs the browser milliseconds to make, which
  // would add up to minutes for a program that writes thousands of files).
  // The first `listed` files get a link each; the rest are counted, and a link downloads
  // every file in one ZIP file.
  var links = new Map();  // path: its <li>
  var inline = 1 << 20, listed = 200;
  function dataUrl(bytes) {
    var text = '';
    for (var i = 0; i < bytes.length; i += 0x8000) {
      text += String.fromCharCode.apply(null, bytes.subarray(i, i + 0x8000));
    }
    return 'data:application/octet-stream;base64,' + btoa(text);
  }
  function blobLink(e) {
    var a = e.target.closest && e.target.closest('a');
    if (!a || a.getAttribute('data-path') === null || /^blob:/.test(a.href)) return;
    a.href = URL.createObjectURL(new Blob([Module.genv.read(a.getAttribute('data-path'))]));
  }
  ['pointerdown', 'focusin', 'contextmenu', 'click'].forEach(function (kind) {
    $('files').addEventListener(kind, blobLink, true);
  });
  function filesChanged(paths) {
    var list = $('files');
    paths.forEach(function (path) {
      var li = links.get(path), bytes = Module.genv.read(path);
      if (li && /^blob:/.test(li.firstChild.href)) URL.revokeObjectURL(li.firstChild.href);
      if (bytes === null) {
        if (li) list.removeChild(li);
        links.delete(path);
        return;
      }
      if (!li && links.size >= listed) return;
      if (!li) {
        li = document.createElement('li');
        var a = document.createElement('a'), file = path.split('/').pop();
        a.download = file;
        a.textContent = 'Download ' + file;
        li.appendChild(a);
        list.appendChild(li);
        links.set(path, li);
      }
      var a = li.firstChild;
      if (bytes.length <= inline) {
        a.removeAttribute('data-path');
        a.href = dataUrl(bytes);
      } else {
        a.setAttribute('data-path', path);
        a.href = '#';
      }
    });
    var more = Module.genv.count() - links.size;
    $('more-files').hidden = more <= 0;
    $('more-files-count').textContent = more + (more === 1 ? ' more file' : ' more files') + ' not listed.';
  }

  // Every file saved, in a ZIP file (stored, not compressed; names in UTF-8).
  var crcTable = null;
  function crc32(bytes) {
    if (!crcTable) {
      crcTable = new Int32Array(256);
      for (var n = 0; n < 256; n++) {
        var c = n;
        for (var k = 0; k < 8; k++) c = c & 1 ? 0xedb88320 ^ (c >>> 1) : c >>> 1;
        crcTable[n] = c;
      }
    }
    var crc = -1;
    for (var i = 0; i < bytes.length; i++) crc = crcTable[(crc ^ bytes[i]) & 0xff] ^ (crc >>> 8);
    return (crc ^ -1) >>> 0;
  }
  function zipOfFiles() {
    var parts = [], central = [], offset = 0, size = 0, count = 0, encoder = new TextEncoder();
    Module.genv.saved().forEach(function (f) {
      var name = encoder.encode(f.path.replace(/^\/+/, '')), bytes = Module.genv.read(f.path);
      var d = new Date(f.mtime), crc = crc32(bytes);
      var time = (d.getHours() << 11) | (d.getMinutes() << 5) | (d.getSeconds() >> 1);
      var date = (Math.max(0, d.getFullYear() - 1980) << 9) | ((d.getMonth() + 1) << 5) | d.getDate();
      // The fields a file's own header and its entry in the directory share, from `at`.
      var common = function (v, at) {
        v.setUint16(at, 20, true);          // the version needed: 2.0
        v.setUint16(at + 2, 0x0800, true);  // names in UTF-8
        v.setUint16(at + 4, 0, true);       // stored
        v.setUint16(at + 6, time, true);
        v.setUint16(at + 8, date, true);
        v.setUint32(at + 10, crc, true);
        v.setUint32(at + 14, bytes.length, true);
        v.setUint32(at + 18, bytes.length, true);
        v.setUint16(at + 22, name.length, true);
      };
      var local = new DataView(new ArrayBuffer(30));
      local.setUint32(0, 0x04034b50, true);
      common(local, 4);
      var entry = new DataView(new ArrayBuffer(46));
      entry.setUint32(0, 0x02014b50, true);
      entry.setUint16(4, 20, true);  // made by version 2.0
      common(entry, 6);
      entry.setUint32(42, offset, true);
      parts.push(local, name, bytes);
      central.push(entry, name);
      offset += 30 + name.length + bytes.length;
      size += 46 + name.length;
      count++;
    });
    var end = new DataView(new ArrayBuffer(22));
    end.setUint32(0, 0x06054b50, true);
    end.setUint16(8, count, true);
    end.setUint16(10, count, true);
    end.setUint32(12, size, true);
    end.setUint32(16, offset, true);
    return new Blob(parts.concat(central, [end]), { type: 'application/zip' });
  }

  $('shot').addEventListener('click', function () {
    Module.canvas.toBlob(function (blob) {
      if (blob) downloadBlob(blob, name + '.png');
    }, 'image/png');
  });

  // Why the runtime stopped the program, in words a learner can act on; the runtime's
  // own words follow in brackets.
  var traps = [
    [/unreachable/, 'the program reached code that should be unreachable: most often a function ' +
      'that returns a value ended without a return statement, or the program had gone wrong before ' +
      '(an index out of range, say)'],
    [/memory access out of bounds/, 'the program read or wrote memory that is not its own: an index ' +
      'out of range, or a null or dangling pointer'],
    [/divide by zero|remainder by zero/, 'an integer was divided by zero'],
    [/integer overflow/, 'an integer division overflowed (the smallest int divided by -1)'],
    [/float unrepresentable/, 'a floating-point number too large for the integer it was converted to'],
    [/call stack|stack size exceeded|too much recursion/, 'the call stack overflowed: a recursion too deep'],
    [/null function|signature mismatch|table index/, 'a call through a null or wrong function pointer'],
  ];
  function inWords(what) {
    if (!what) return 'it called abort()';
    var known = traps.find(function (t) { return t[0].test(what); });
    return known ? known[1] + ' (' + what + ')' : what;
  }

  // Errors no one caught end the program visibly.
  function failed(why) {
    if (ended) return;
    Module.genv.ended = true;
    show('The program has stopped with an error: ' + why, true);
  }
  window.addEventListener('error', function (e) { failed(inWords(e.message)); });
  window.addEventListener('unhandledrejection', function (e) {
    failed(e.reason && e.reason.message ? e.reason.message : String(e.reason));
  });

  window.Module = {
    canvas: $('screen'),
    genvScreen: size,
    genv: { stepping: params.has('step'), ended: false, exitStatus: null },
    print: print,
    printErr: print,
    printText: printText,
    filesChanged: filesChanged,
    // A screen of the page's own size (?size=, or the device's) is the page's to
    // explain; one of another size is the program's own request.
    screenRefused: function (w, h) {
      refused = true;
      explainSize(w, h, w !== pageSize()[0] || h !== pageSize()[1]);
    },
    screenOpened: function () {
      opened = true;
      offerKeyboard();
      fit();
      hint();
    },
    // The program's caption heads the page; the tab shows it too when it is the
    // program's own (not its file name, the default), else the banner's title.
    setCaption: function (text) {
      $('caption').textContent = text;
      document.title = text && text !== name ? text : title;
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
      show('The program has stopped with an error: ' + inWords(what), true);
    },
    onStopped: function (why) {
      Module.genv.ended = true;
      show('The page stopped the program' + (why ? ': ' + why : '') + '.', true);
    },
    // Nothing runs: only what can still act stays (none of the buttons can).
    onLoadFailed: function (text) {
      Module.genv.ended = true;
      show(text, true);
      ['restart', 'fullscreen', 'shot', 'keyboard'].forEach(function (id) { $(id).hidden = true; });
      $('controls').hidden = true;
      $('hint').hidden = true;
    }
  };
  GenvScreen.start(window.Module);
  offerKeyboard();
})();
