// genv-page.js - starts a genv program on its page: the canvas is its screen, the
// address's ?size=WxH sets the screen size (1280x720 by default), the text below the
// screen says when the program has ended, and the program's output appears under it.
//
// Tests add ?step: timer ticks then come only from Module.genv.step(n), so a frame
// can be caught after an exact number of ticks.
(function () {
  'use strict';
  var params = new URLSearchParams(window.location.search);
  var size = [1280, 720];
  var asked = /^([1-9][0-9]{0,4})x([1-9][0-9]{0,4})$/.exec(params.get('size') || '');
  if (asked && +asked[1] <= 16383 && +asked[2] <= 16383) size = [+asked[1], +asked[2]];

  var status = document.getElementById('status');
  var output = document.getElementById('output');
  function show(text, ended) {
    status.textContent = text;
    if (ended) status.className = 'ended';
  }
  function print(text) {
    output.textContent += text + '\n';
  }

  window.Module = {
    canvas: document.getElementById('screen'),
    genvScreen: size,
    genv: { stepping: params.has('step'), ended: false, exitStatus: null },
    print: print,
    printErr: print,
    setCaption: function (text) {
      document.getElementById('caption').textContent = text;
      document.title = text + ' — genv';
    },
    onRuntimeInitialized: function () { show('Running. Click the screen to give it the keyboard.'); },
    onExit: function (code) {
      Module.genv.ended = true;
      Module.genv.exitStatus = code;
      show(code === 0 ? 'The program has ended.' : 'The program has ended (exit status ' + code + ').', true);
    },
    onAbort: function (what) {
      Module.genv.ended = true;
      show('The program has stopped with an error: ' + what, true);
    }
  };
})();
