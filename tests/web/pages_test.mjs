// pages_test.mjs - the web pages in a real browser: Debian's chromium, headless, driven
// through the DevTools protocol, on pages served from this machine.
//
// The demo's frames are compared pixel for pixel with the same frames drawn natively
// (spring_frame on a virtual X server of the page's size); the input probe shows the
// key codes, mouse events and timer ticks a program reads; every page must run and
// end on Esc with the page saying so. The learners' examples are driven by the scripts
// of the desktop test (tests/examples/scripts.txt) and their frames compared with
// their reference pictures.
//
// TrueType text is genv's own on FreeType in the browser too, from the packed font
// files: its metrics and pixels are compared with the desktop's exactly (the same code).
//
//     GENV_WEB_BUILD=build-web NATIVE_BUILD=build WITH_XVFB=scripts/with-xvfb \
//     node --test tests/web/pages_test.mjs
//
// SPDX-License-Identifier: Zlib
import { after, before, describe } from 'node:test';
import { test } from './browser.mjs';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, screenPixels as canvasPixels, serve } from './browser.mjs';
import { assertSamePixels, readBmp } from './pictures.mjs';

const env = (name, fallback) => process.env[name] || fallback;
const webBuild = resolve(env('GENV_WEB_BUILD', 'build-web'));
const nativeBuild = resolve(env('NATIVE_BUILD', 'build'));
const springFrame = join(nativeBuild, 'tests/spring_frame');
const textProbe = join(nativeBuild, 'tests/text_probe');
const drawProbe = join(nativeBuild, 'tests/draw_probe');
const genvRun = join(nativeBuild, 'bin/genv-run');
const withXvfb = resolve(env('WITH_XVFB', 'scripts/with-xvfb'));
const sourceDir = fileURLToPath(new URL('../..', import.meta.url));

// ---------------------------------------------------------------------------
// The server and the browser
// ---------------------------------------------------------------------------

let server, origin, context, scratch;

before(async () => {
  server = await serve(webBuild);
  origin = server.origin;
  scratch = mkdtempSync(join(tmpdir(), 'genv-web-test-'));
  context = await launch({ width: 1400, height: 900 });
});

after(async () => {
  await context?.close();
  server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Opens a page; its errors fail the test that reads them (page.errors). `prepare`
// may add scripts to the page before it loads.
async function open(path, prepare) {
  const page = await context.newPage();
  if (prepare) await prepare(page);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(origin + path);
  await page.waitForFunction(() => window.Module && Module.genv && Module.genv.frames !== undefined);
  return page;
}

const genv = (page) => page.evaluate(() => ({ ...Module.genv }));

// Sets a property of the page's Module as the page's script makes it, before the
// program starts: `change(module)` is run in the page.
async function changeModule(page, change, arg) {
  await page.addInitScript(([source, arg]) => {
    let module;
    const change = new Function(`return (${source})`)();
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set: (m) => {
        if (m === module) return;
        module = m;
        change(m, arg);
      },
    });
  }, [change.toString(), arg]);
}

// A `prepare` for open(): the page shows frames through WebGL or 2D, as asked.
const presenting = (kind) => (page) => changeModule(page, (m, k) => { m.genvPresent = k; }, kind);

// Waits until the program has taken everything and waits, with `ticks` ticks and at
// least `inputs` input events delivered.
async function settle(page, { ticks = 0, inputs = 0 } = {}) {
  await page.waitForFunction(([t, i]) => Module.genv.waiting && Module.genv.ticks === t &&
                                         Module.genv.inputs >= i, [ticks, inputs]);
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

// The demo's frame after a script of steps (tN ticks, kC keys), drawn natively.
function nativeFrame(size, steps) {
  const out = join(scratch, `frame-${size}-${steps.join('_')}.bmp`);
  execFileSync(withXvfb, [size, springFrame, out, ...steps], { stdio: 'inherit' });
  return readBmp(out);
}

// Any picture ImageMagick reads (a PNG file), as { width, height, rgb }.
function readPicture(file) {
  const ppm = execFileSync('convert', [file, '-depth', '8', 'ppm:-']);
  const head = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  assert.ok(head, `${file}: a picture`);
  return { width: Number(head[1]), height: Number(head[2]), rgb: ppm.subarray(head[0].length) };
}

// Writes { width, height, rgb } to a picture file (PNG by its name).
function writePicture(px, file) {
  execFileSync('convert', ['ppm:-', file], { input: Buffer.concat([Buffer.from(`P6\n${px.width} ${px.height}\n255\n`), px.rgb]) });
}

// ---------------------------------------------------------------------------
// Real key events as a keyboard delivers them (a Hungarian layout for the letters)
// ---------------------------------------------------------------------------

async function key(page, k) {
  const cdp = page.cdp || (page.cdp = await page.context().newCDPSession(page));
  const down = { type: k.text ? 'keyDown' : 'rawKeyDown', key: k.key, code: k.code,
                 windowsVirtualKeyCode: k.vk, modifiers: k.shift ? 8 : 0,
                 text: k.text, unmodifiedText: k.text, location: k.location || 0 };
  await cdp.send('Input.dispatchKeyEvent', down);
  await cdp.send('Input.dispatchKeyEvent', { ...down, type: 'keyUp', text: undefined, unmodifiedText: undefined });
}

// The keys of the Hungarian layout's own letters: [code, Windows virtual key code].
const hungarianKeys = {
  'ö': ['Digit0', 48], 'ü': ['Minus', 189], 'ó': ['Equal', 187], 'ő': ['BracketLeft', 219],
  'ú': ['BracketRight', 221], 'é': ['Semicolon', 186], 'á': ['Quote', 222], 'ű': ['Backslash', 220],
  'í': ['IntlBackslash', 226],
};

// A Hungarian letter's key event (a capital with Shift).
function hungarian(letter) {
  assert.ok(letter.toLowerCase() in hungarianKeys, `no key types ${letter}`);
  const [code, vk] = hungarianKeys[letter.toLowerCase()];
  return { key: letter, code, vk, text: letter, shift: letter !== letter.toLowerCase() };
}

const keys = {
  plus: { key: '+', code: 'Equal', vk: 187, text: '+', shift: true },
  minus: { key: '-', code: 'Minus', vk: 189, text: '-' },
  w: { key: 'w', code: 'KeyW', vk: 87, text: 'w' },
  s: { key: 's', code: 'KeyS', vk: 83, text: 's' },
  W: { key: 'W', code: 'KeyW', vk: 87, text: 'W', shift: true },
  escape: { key: 'Escape', code: 'Escape', vk: 27, text: '\x1b' },
  ...Object.fromEntries(['ő', 'Ő', 'ű', 'é', 'á'].map((c) => [c, hungarian(c)])),
  up: { key: 'ArrowUp', code: 'ArrowUp', vk: 38 },
  shift: { key: 'Shift', code: 'ShiftLeft', vk: 16, location: 1 },
  f1: { key: 'F1', code: 'F1', vk: 112 },
};

// The page's point over the middle of the screen's pixel (x, y), however it is scaled.
async function screenPoint(page, x, y) {
  const box = await page.locator('#screen').boundingBox();
  const [w, h] = await page.evaluate(() => [Module.canvas.width, Module.canvas.height]);
  return [box.x + (x + 0.5) * box.width / w, box.y + (y + 0.5) * box.height / h];
}

async function endsOnEscape(page) {
  await key(page, keys.escape);
  await page.waitForFunction(() => Module.genv.ended);
  assert.equal((await page.textContent('#status')).trim(), 'The program has ended.');
  assert.equal((await genv(page)).exitStatus, 0);
}

// ---------------------------------------------------------------------------
// The demo
// ---------------------------------------------------------------------------

describe('the demo page', () => {
  // Each case: the page's size (none: the default) and a script of ticks and keys.
  const cases = [
    { size: null, native: 'device', steps: ['t1'] },
    { size: null, native: 'device', steps: ['t40'] },
    { size: '643x487', native: '643x487', steps: ['t5', 'k43', 't10', 'k119', 'k119', 't20', 'k45', 'k115', 't3'] },
    { size: '320x1000', native: '320x1000', steps: ['t7', 'k43', 'k43', 't300'] },
    // Shown through WebGL, which this machine draws in software (the page would choose
    // 2D); wider than WebGL's textures here (8192), the page falls back to 2D.
    { size: '643x487', native: '643x487', steps: ['t5', 'k43', 't10', 'k119', 't20'], present: 'webgl' },
    { size: '8200x64', native: '8200x64', steps: ['t3'], present: 'webgl', shown: '2d' },
  ];
  const keyOf = { 43: keys.plus, 45: keys.minus, 119: keys.w, 115: keys.s };

  for (const c of cases) {
    test(`frames equal the native ones: ${c.size || 'default size'}, ${c.steps.join(' ')}${c.present ? `, ${c.present} asked` : ''}`, async () => {
      const page = await open('/site/spring.html?step' + (c.size ? `&size=${c.size}` : ''),
                              c.present && presenting(c.present));
      let ticks = 0, inputs = 0;
      await settle(page);
      for (const s of c.steps) {
        const n = Number(s.slice(1));
        if (s[0] === 't') {
          ticks += n;
          await page.evaluate((k) => Module.genv.step(k), n);
        } else {
          await key(page, keyOf[n]);
          inputs += 2;  // the press and the release
        }
        await settle(page, { ticks, inputs });
      }
      // Without ?size the screen is the device's, in device pixels.
      const native = c.native === 'device'
        ? await page.evaluate(() => `${screen.width * devicePixelRatio}x${screen.height * devicePixelRatio}`) : c.native;
      assertSamePixels(await canvasPixels(page), nativeFrame(native, c.steps), `after ${c.steps.join(' ')}`);
      assert.equal((await genv(page)).presenter, c.shown || c.present || '2d', 'how frames are shown');
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('upper-case W changes nothing, Esc ends the program and the page says so', async () => {
    const page = await open('/site/spring.html?step&size=400x300');
    await settle(page);
    await page.evaluate(() => Module.genv.step(3));
    await settle(page, { ticks: 3 });
    await key(page, keys.W);
    await settle(page, { ticks: 3, inputs: 2 });
    await page.evaluate(() => Module.genv.step(2));
    await settle(page, { ticks: 5, inputs: 2 });
    assertSamePixels(await canvasPixels(page), nativeFrame('400x300', ['t5']), 'after W');
    await endsOnEscape(page);
    const frames = (await genv(page)).frames;
    await page.evaluate(() => Module.genv.step(5));  // nothing runs any more
    await page.waitForTimeout(100);
    assert.equal((await genv(page)).frames, frames);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('Full screen shows the device-sized screen 1:1; outside it the screen fits the window', async () => {
    const page = await open('/site/spring.html?step');
    await settle(page);
    const shown = () => page.evaluate(() => {
      const c = Module.canvas, r = c.getBoundingClientRect();
      return { full: document.fullscreenElement === document.getElementById('stage'),
               width: r.width * devicePixelRatio, height: r.height * devicePixelRatio,
               canvas: [c.width, c.height], device: [screen.width * devicePixelRatio, screen.height * devicePixelRatio],
               room: [document.documentElement.clientWidth, window.innerHeight] };
    });
    let s = await shown();
    assert.deepEqual(s.canvas, s.device, 'the screen is the device\'s');
    assert.ok(s.width <= s.room[0] && s.height <= s.room[1], `shown ${s.width}x${s.height} in ${s.room}`);
    assert.ok(Math.abs(s.width / s.height - s.canvas[0] / s.canvas[1]) < 0.01, 'its shape kept');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement !== null);
    // The fullscreenchange event (on which the page fits the screen) comes with an
    // animation frame after that.
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => {
      requestAnimationFrame(done);
    })));
    s = await shown();
    assert.deepEqual([s.full, s.width, s.height], [true, ...s.canvas], 'full screen: 1:1');
    await page.evaluate(() => document.exitFullscreen());
    // Back in the page, it fits again (once the window has its size back).
    await page.waitForFunction(() => document.fullscreenElement === null &&
                               Module.canvas.getBoundingClientRect().height * devicePixelRatio < Module.canvas.height);
    await endsOnEscape(page);
    await page.close();
  });

  test('runs on the clock: the timer ticks every period and each tick draws a frame', async () => {
    const page = await open('/site/spring.html?size=300x200');
    await page.waitForFunction(() => Module.genv.ticks >= 10);
    const s = await genv(page);
    assert.ok(s.frames >= s.ticks - 1, `${s.frames} frames for ${s.ticks} ticks`);
    await endsOnEscape(page);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// A page that keeps answering, however long its frames take
// ---------------------------------------------------------------------------

// Over `ms` milliseconds of running, every frame shown had a paint of its own: the
// program's worker, which draws on the canvas, counts the frames it replaced before the
// browser had an animation frame (a chance to show it) since (Module.genv.unpainted).
async function assertEachFramePainted(page, ms) {
  const count = () => page.evaluate(() => [Module.genv.frames, Module.genv.unpainted]);
  const [frames, unpainted] = await count();
  await page.waitForTimeout(ms);
  const [framesAfter, unpaintedAfter] = await count();
  assert.ok(framesAfter > frames, `frames shown meanwhile: ${frames} to ${framesAfter}`);
  assert.equal(unpaintedAfter - unpainted, 0,
               `frames replaced before they could be shown, of ${framesAfter - frames}`);
}

// A `prepare` for open(): the page's messages to the program's worker and the worker's
// state as it reports it are kept, so that a test can tell what the worker had done when
// a message reached it. window.escapeAt is the number of the message with the first Esc
// press (the page's first message, which starts the worker, is 0); window.reported holds
// each reported state's [messages the worker had received, its ticks].
const watchingWorker = (page) => page.addInitScript(() => {
  const Real = window.Worker;
  window.reported = [];
  window.Worker = function (...args) {
    const worker = new Real(...args);
    const post = worker.postMessage.bind(worker);
    let n = 0;
    worker.postMessage = (m, transfer) => {
      const input = m && m.input;
      if (input && input[0] === 1 && input[1] === 27 && window.escapeAt === undefined) window.escapeAt = n;
      n++;
      return post(m, transfer);
    };
    worker.addEventListener('message', (e) => {
      if (e.data && e.data.state) window.reported.push([e.data.state.got, e.data.state.ticks]);
    });
    return worker;
  };
});

describe('slow frames', () => {
  const ticks = async (page) => (await page.textContent('#output')).split('\n')
    .filter((l) => l.startsWith('tick')).map((l) => Number(l.split(' ')[1]));

  test('a frame of three periods: each frame is painted, missed ticks are dropped, Esc is read next', async () => {
    const page = await open('/test-site/slow_probe.html', watchingWorker);
    await page.waitForFunction(() => Module.genv.ticks >= 3);
    await assertEachFramePainted(page, 1000);
    // A tick is posted only when the program next waits: the ticks that fell due
    // during a frame's 90 ms of work are dropped, not queued behind it.
    const times = await ticks(page);
    for (let i = 1; i < times.length; i++) {
      assert.ok(times[i] - times[i - 1] >= 89, `tick times ${times.slice(i - 1, i + 1)}: a tick queued during a frame`);
    }
    // Esc that reaches the worker during a frame is read after at most the one tick that
    // fell due meanwhile. (The ticks the worker had when Esc reached it are those it
    // reported before it had received Esc: the page's own count may lag by a report on
    // its way, as the browser hands the page input before the worker's messages.)
    await key(page, keys.escape);
    await page.waitForFunction(() => Module.genv.ended);
    const late = await page.evaluate(() => Module.genv.ticks -
      Math.max(...window.reported.filter(([got]) => got < window.escapeAt).map(([, t]) => t)));
    assert.ok(late <= 1, `${late} ticks after Esc reached the worker`);
    assert.equal((await genv(page)).exitStatus, 0);
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the End button closes a slow program, as a window\'s close button does', async () => {
    const page = await open('/test-site/slow_probe.html');
    await page.waitForFunction(() => Module.genv.ticks >= 2);
    await page.click('#end');
    await page.waitForFunction(() => Module.genv.ended);
    assert.equal((await page.textContent('#status')).trim(), 'The program has ended.');
    assert.ok(await page.isVisible('#restart'), 'Run again is offered');
    await page.close();
  });

  for (const size of ['1x1', '16383x7', '5x16383']) {
    test(`the demo at ${size}, an extreme the page accepts, shows frames and ends on Esc`, async () => {
      const page = await open(`/site/spring.html?size=${size}`);
      await page.waitForFunction(() => Module.genv.frames >= 2);
      await endsOnEscape(page);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('the demo at 3840x2160 on a processor throttled fourfold keeps answering and ends on Esc', async () => {
    const page = await open('/site/spring.html?size=3840x2160');
    const cdp = page.cdp = await page.context().newCDPSession(page);
    await cdp.send('Emulation.setCPUThrottlingRate', { rate: 4 });
    try {
      await page.waitForFunction(() => Module.genv.frames >= 2);
      const corner = () => page.evaluate(() => {
        const copy = document.createElement('canvas');
        copy.width = copy.height = 400;
        copy.getContext('2d').drawImage(Module.canvas, -1720, -1080);  // around the ball
        return copy.toDataURL();
      });
      const first = await corner();
      await assertEachFramePainted(page, 1500);
      assert.notEqual(await corner(), first, 'new frames are shown');
      await key(page, keys.escape);
      await page.waitForFunction(() => Module.genv.ended);
      assert.equal((await genv(page)).exitStatus, 0);
    } finally {
      await cdp.send('Emulation.setCPUThrottlingRate', { rate: 1 });
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// Failures shown on the page
// ---------------------------------------------------------------------------

describe('failures', () => {
  // [key, what the page says after "The program has stopped with an error: "]
  const table = [
    ['t', /an uncaught exception of type std::runtime_error, what\(\): the fail probe's own error$/],
    ['v', /an uncaught exception of type std::out_of_range, what\(\): vector$/],
    ['i', /an uncaught exception of type int$/],
    ['a', /abort/],
    ['m', /out of memory/],
    ['u', /the program reached code that should be unreachable: .*a return statement.* \(unreachable\)$/],
  ];
  for (const [letter, why] of table) {
    test(`the program fails on ${letter}: the page says why, and input stops`, async () => {
      const page = await open('/test-site/fail_probe.html');
      await page.waitForFunction(() => Module.genv.waiting);
      await key(page, { key: letter, code: `Key${letter.toUpperCase()}`, vk: letter.toUpperCase().charCodeAt(0), text: letter });
      await page.waitForFunction(() => Module.genv.ended, null, { timeout: 60000 });
      const status = (await page.textContent('#status')).trim();
      assert.match(status, /^The program has stopped with an error: /);
      assert.match(status, why);
      assert.ok(await page.isVisible('#restart'), 'Run again is offered');
      assert.doesNotMatch(await page.textContent('#output'), /Aborted\(/, 'the runtime\'s own words');
      await page.close();
    });
  }

  test('a screen too large asked for by the program: the note says so, with a size that works', async () => {
    const page = await open('/test-site/fail_probe.html');
    await page.waitForFunction(() => Module.genv.waiting);
    await key(page, { key: 'o', code: 'KeyO', vk: 79, text: 'o' });
    await page.waitForFunction(() => Module.genv.ended);
    assert.equal((await page.textContent('#status')).trim(), 'The program has ended (exit status 1).');
    assert.match(await page.textContent('#note'),
                 new RegExp('^The program asked for a 12000 × 9000 screen, which this page cannot give it: ' +
                            '.*8192 × 8192.*\\. A size that works: \\?size=9459x7094\\.$'));
    assert.equal(await page.getAttribute('#note a', 'href'), '?size=9459x7094');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('a screen larger than the page can show: open fails, the demo says so', async () => {
    const page = await open('/site/spring.html?size=16383x16383');
    await page.waitForFunction(() => Module.genv.ended);
    assert.match(await page.textContent('#output'),
                 /genv: cannot open a 16383x16383 screen \(full screen\): /);
    assert.equal((await page.textContent('#status')).trim(), 'The program has ended (exit status 1).');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('an invalid ?size is noted and the device\'s size used; a tiny screen is enlarged, sharp', async () => {
    let page = await open('/test-site/input_probe.html?size=12x0&step');
    await settle(page);
    assert.match(await page.textContent('#note'), /\?size=12x0 is not a screen size/);
    const device = await page.evaluate(() => `screen ${screen.width * devicePixelRatio} ${screen.height * devicePixelRatio}`);
    assert.equal((await page.textContent('#output')).split('\n')[0], device);
    await page.close();

    page = await open('/site/first_window.html?size=1x1&step');
    await settle(page);
    assert.equal(await page.isVisible('#note'), false, 'no note for a valid size');
    const shown = await page.evaluate(() => {
      const c = Module.canvas, style = getComputedStyle(c);
      return { width: c.width, css: c.getBoundingClientRect().width, rendering: style.imageRendering };
    });
    assert.ok(shown.css >= 100 && Number.isInteger(shown.css / shown.width), `shown ${shown.css} px wide`);
    assert.equal(shown.rendering, 'pixelated');
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// The page's controls
// ---------------------------------------------------------------------------

describe('the page\'s controls', () => {
  test('saved files to download, a PNG screenshot, the source as text, Run again', async () => {
    const page = await open('/site/save_load.html?step&size=640x480');
    await settle(page);
    await key(page, keys.s);
    await settle(page, { inputs: 2 });
    // The screenshot: the screen's pixels in a PNG file.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#shot')]);
    assert.equal(download.suggestedFilename(), 'save_load.png');
    const shot = join(scratch, 'shot.png');
    await download.saveAs(shot);
    assertSamePixels(readPicture(shot), await canvasPixels(page), 'the screenshot');
    // The source, as the browser shows it: the program's own file.
    const href = await page.getAttribute('#source a', 'href');
    assert.equal(href, 'source/save_load/save_load.cpp.txt');
    const source = await (await page.request.get(new URL(href, page.url()).href)).text();
    assert.equal(source, readFileSync(join(sourceDir, 'examples/save_load.cpp'), 'utf8'));
    // The End button ends it; the file it saved is offered, a BMP file of its picture.
    await page.click('#end');
    await page.waitForFunction(() => Module.genv.ended);
    assert.equal(await page.textContent('#files a'), 'Download picture.bmp');
    const bytes = await page.evaluate(async () => {
      const data = new Uint8Array(await (await fetch(document.querySelector('#files a').href)).arrayBuffer());
      let text = '';
      for (const b of data) text += String.fromCharCode(b);
      return btoa(text);
    });
    const bmp = join(scratch, 'picture.bmp');
    writeFileSync(bmp, Buffer.from(bytes, 'base64'));
    assert.ok(readBmp(bmp).width > 0, 'a picture');
    // Run again: the page starts the program afresh.
    await Promise.all([page.waitForEvent('load'), page.click('#restart')]);
    await page.waitForFunction(() => window.Module && Module.genv && Module.genv.waiting);
    assert.equal((await genv(page)).ended, false);
    await page.close();
  });

  test('whole titles, a favicon, every request answered, text readable at 4.5:1', async () => {
    const page = await context.newPage();
    const failed = [];
    page.on('response', (r) => { if (r.status() >= 400) failed.push(`${r.status()} ${r.url()}`); });
    for (const path of ['/site/index.html', '/site/sprites.html?step']) {
      await page.goto(origin + path);
      await page.waitForLoadState('load');
      if (path.includes('sprites')) {
        await page.waitForFunction(() => Module.genv.waiting);
        assert.equal(await page.textContent('.title'),
                     'sprites: one picture copied onto the screen many times.');
        assert.equal(await page.title(), await page.textContent('.title'), 'the tab');
        assert.equal(await page.getAttribute('link[rel=icon]', 'href'), 'favicon.svg');
      } else {
        assert.match(await page.textContent('body'), /\?step/, 'the index tells of ?step');
      }
      // Each element's own text against the background it is drawn on.
      const low = await page.evaluate(() => {
        const rgb = (c) => (c.match(/[\d.]+/g) || []).map(Number);
        const lum = ([r, g, b]) => [r, g, b].map((v) => v / 255)
          .map((v) => (v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4))
          .reduce((s, v, i) => s + v * [0.2126, 0.7152, 0.0722][i], 0);
        const background = (e) => {
          for (; e; e = e.parentElement) {
            const c = rgb(getComputedStyle(e).backgroundColor);
            if (c.length === 3 || c[3] > 0) return c.slice(0, 3);
          }
          return [255, 255, 255];
        };
        const low = [];
        for (const e of document.querySelectorAll('body *')) {
          const own = [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim());
          if (!own || !e.getClientRects().length) continue;
          const [a, b] = [lum(rgb(getComputedStyle(e).color)), lum(background(e))];
          const ratio = (Math.max(a, b) + 0.05) / (Math.min(a, b) + 0.05);
          if (ratio < 4.5) low.push(`${e.tagName}#${e.id}.${e.className} ${ratio.toFixed(2)}`);
        }
        return low;
      });
      assert.deepEqual(low, [], `${path}: text below 4.5:1`);
    }
    assert.deepEqual(failed, []);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// What a program reads: the input probe
// ---------------------------------------------------------------------------

describe('the input probe', () => {
  const lines = async (page) => (await page.textContent('#output')).split('\n').filter((l) => l);
  const events = async (page) => (await lines(page)).filter((l) => !l.startsWith('timer'));

  test('the page size is the primary screen size; keys arrive with the desktop codes', async () => {
    const page = await open('/test-site/input_probe.html?step&size=1023x611');
    await settle(page);
    assert.deepEqual(await lines(page), ['screen 1023 611']);
    assert.equal(await page.textContent('#caption'), 'input probe ő', 'the caption');
    assert.equal(await page.title(), 'input probe ő', 'the tab shows the program\'s caption');
    // [key, what the program reads]: characters as Windows-1250 codes on the press only,
    // special keys with their own codes on press and release.
    const table = [
      ['plus', [43]], ['minus', [45]], ['w', [119]], ['s', [115]], ['W', [87]],
      ['ő', [245]], ['Ő', [213]], ['ű', [251]], ['é', [233]], ['á', [225]],
      ['up', [65536, -65536]], ['shift', [65546, -65546]], ['f1', [131073, -131073]],
    ];
    let inputs = 0, expected = ['screen 1023 611'];
    for (const [name, codes] of table) {
      await key(page, keys[name]);
      inputs += 2;
      await settle(page, { inputs });
      expected = expected.concat(codes.map((c) => `key ${c}`));
    }
    assert.deepEqual(await lines(page), expected);
    await endsOnEscape(page);
    assert.equal((await lines(page)).at(-1), 'key 27');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('the mouse: moves, buttons and the wheel in canvas pixels', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await settle(page);
    await page.mouse.move(...await screenPoint(page, 10, 20));
    await settle(page, { inputs: 1 });
    await page.mouse.down();
    await page.mouse.up({ button: 'left' });
    await page.mouse.move(...await screenPoint(page, 319, 199));
    await page.mouse.down({ button: 'right' });
    await page.mouse.up({ button: 'right' });
    await page.mouse.wheel(0, -100);
    await settle(page, { inputs: 8 });
    assert.deepEqual((await events(page)).slice(1), [
      'mouse 10 20 0', 'mouse 10 20 1', 'mouse 10 20 -1', 'mouse 319 199 0',
      'mouse 319 199 3', 'mouse 319 199 -3', 'mouse 319 199 4', 'mouse 319 199 -4',
    ]);
    await page.close();
  });

  test('the screen has the keyboard on load and on a click, with a ring; elsewhere keys stay the page\'s', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await settle(page);
    const focus = () => page.evaluate(() => ({
      screen: document.getElementById('stage').contains(document.activeElement),
      ring: getComputedStyle(Module.canvas).outlineStyle,
      hint: document.getElementById('hint').textContent,
    }));
    const keysHint = 'Keys go to the program, Tab too; Shift+Tab leaves the screen.';
    assert.deepEqual(await focus(), { screen: true, ring: 'solid', hint: keysHint });
    await page.focus('#fullscreen');
    assert.deepEqual(await focus(), { screen: false, ring: 'none', hint: 'Click the screen to give it the keyboard.' });
    await key(page, keys.w);
    await page.mouse.click(...await screenPoint(page, 5, 5));
    assert.equal((await focus()).screen, true);
    await key(page, keys.s);
    await settle(page, { inputs: 5 });
    assert.deepEqual((await events(page)).slice(1), ['mouse 5 5 0', 'mouse 5 5 1', 'mouse 5 5 -1', 'key 115']);
    await page.close();
  });

  test('the browser keeps F5, F11, F12 and keys with Ctrl, Alt or Meta; AltGr types', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await settle(page);
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener('keydown', (e) => { if (e.defaultPrevented) window.prevented.push(e.key); });
    });
    // CDP modifiers: 1 Alt, 2 Ctrl, 4 Meta, 8 Shift. Each case is [what, key event].
    const browsers = [
      ['Ctrl+R', { key: 'r', code: 'KeyR', vk: 82, modifiers: 2 }],
      ['Ctrl+L', { key: 'l', code: 'KeyL', vk: 76, modifiers: 2 }],
      ['Ctrl+F', { key: 'f', code: 'KeyF', vk: 70, modifiers: 2 }],
      ['Ctrl+-', { key: '-', code: 'Minus', vk: 189, modifiers: 2 }],
      ['Ctrl++', { key: '+', code: 'Equal', vk: 187, modifiers: 10 }],
      ['Alt+Left', { key: 'ArrowLeft', code: 'ArrowLeft', vk: 37, modifiers: 1 }],
      ['Meta+A', { key: 'a', code: 'KeyA', vk: 65, modifiers: 4 }],
      ['Ctrl+Alt+T', { key: 't', code: 'KeyT', vk: 84, modifiers: 3 }],  // its own letter: not AltGr
      ['F5', { key: 'F5', code: 'F5', vk: 116 }],
      ['F11', { key: 'F11', code: 'F11', vk: 122 }],
      ['F12', { key: 'F12', code: 'F12', vk: 123 }],
    ];
    const cdp = page.cdp = await page.context().newCDPSession(page);
    const send = async (k) => {
      await cdp.send('Input.dispatchKeyEvent', { type: 'rawKeyDown', key: k.key, code: k.code,
                                                 windowsVirtualKeyCode: k.vk, modifiers: k.modifiers || 0 });
      await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: k.key, code: k.code,
                                                 windowsVirtualKeyCode: k.vk, modifiers: k.modifiers || 0 });
    };
    for (const [, k] of browsers) await send(k);
    // AltGr as some systems report it (Ctrl and Alt) types its character: @ is 64.
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyDown', key: '@', code: 'KeyV', windowsVirtualKeyCode: 86,
                                               modifiers: 3, text: '@', unmodifiedText: 'v' });
    await cdp.send('Input.dispatchKeyEvent', { type: 'keyUp', key: '@', code: 'KeyV', windowsVirtualKeyCode: 86, modifiers: 3 });
    await settle(page, { inputs: 2 });
    assert.deepEqual((await events(page)).slice(1), ['key 64'], 'only AltGr\'s character reached the program');
    assert.deepEqual(await page.evaluate(() => window.prevented), ['@'], 'the browser kept the others');
    await endsOnEscape(page);
    await page.close();
  });

  test('text without key presses arrives as typed keys; touch and a pen are the left button', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await settle(page);
    await page.keyboard.insertText('aŐ€\n');  // an input method, an on-screen keyboard, a paste
    await settle(page, { inputs: 8 });
    const cdp = page.cdp = await page.context().newCDPSession(page);
    const [x, y] = await screenPoint(page, 30, 40);
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchStart', touchPoints: [{ x, y }] });
    await cdp.send('Input.dispatchTouchEvent', { type: 'touchEnd', touchPoints: [] });
    await settle(page, { inputs: 11 });
    const [px, py] = await screenPoint(page, 50, 60);
    for (const type of ['mousePressed', 'mouseReleased']) {
      await cdp.send('Input.dispatchMouseEvent', { type, x: px, y: py, button: 'left', clickCount: 1, pointerType: 'pen' });
    }
    await settle(page, { inputs: 14 });
    assert.deepEqual((await events(page)).slice(1), [
      'key 97', 'key 213', 'key 128', 'key 13',
      'mouse 30 40 0', 'mouse 30 40 1', 'mouse 30 40 -1', 'mouse 50 60 0', 'mouse 50 60 1', 'mouse 50 60 -1',
    ]);
    await page.close();
  });

  test('a screen opened again: its new canvas shows it and takes keys and the mouse', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await settle(page);
    await key(page, { key: 'o', code: 'KeyO', vk: 79, text: 'o' });
    await settle(page, { inputs: 2 });
    const px = await canvasPixels(page);
    assert.deepEqual([px.width, px.height, [...px.rgb.subarray(0, 3)]], [150, 90, [0, 160, 0]]);
    await key(page, keys.w);
    await page.mouse.click(...await screenPoint(page, 149, 89));
    await settle(page, { inputs: 7 });
    assert.deepEqual((await events(page)).slice(1), ['key 111', 'open 1', 'key 119', 'mouse 149 89 0', 'mouse 149 89 1', 'mouse 149 89 -1']);
    assert.equal(await page.locator('textarea').count(), 1, 'one keyboard field');
    await endsOnEscape(page);
    await page.close();
  });

  test('timer ticks keep coming, with rising times', async () => {
    const page = await open('/test-site/input_probe.html');
    // The page shows what was printed up to 100 ms late, so its lines are waited for,
    // not the ticks the worker counts.
    await page.waitForFunction(() => (document.querySelector('#output').textContent.match(/^timer /gm) || []).length >= 6);
    const times = (await lines(page)).filter((l) => l.startsWith('timer')).map((l) => Number(l.split(' ')[1]));
    assert.ok(times.length >= 6, `ticks read: ${times.length}`);
    for (let i = 1; i < times.length; i++) assert.ok(times[i] > times[i - 1], `tick times ${times}`);
    await endsOnEscape(page);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// Copies between canvases, lines, built-in text, BMP files
// ---------------------------------------------------------------------------

test('copies, lines and text: the frame and a saved BMP file equal the desktop\'s', { timeout: 60000 }, async () => {
  const file = join(scratch, 'draw_probe.bmp');
  const nativeOut = execFileSync(withXvfb, ['640x480', drawProbe, '--once', file], { encoding: 'utf8' });
  const page = await open('/test-site/draw_probe.html');
  await page.waitForFunction(() => Module.genv.waiting && Module.genv.frames === 1);
  assertSamePixels(await canvasPixels(page), readBmp(file), 'the scene');
  assert.equal(await page.textContent('#output'), nativeOut, 'the saved file: size and checksum');
  await endsOnEscape(page);
  assert.deepEqual(page.errors, []);
  await page.close();
});

// ---------------------------------------------------------------------------
// TrueType text
// ---------------------------------------------------------------------------

describe('TrueType text', () => {
  test('draws in the packed fonts with the desktop\'s metrics and pixels', async () => {
    const file = join(scratch, 'text_probe.bmp');
    const native = execFileSync(withXvfb, ['640x480', textProbe, '--once', file], { encoding: 'utf8' });
    const page = await open('/test-site/text_probe.html');
    await page.waitForFunction(() => Module.genv.waiting && Module.genv.frames === 1);
    const web = await page.textContent('#output');
    assert.match(web, /^(font 1 .*\n){6}$/, 'every font file is in the page');
    assert.equal(web, native, 'widths, ascents, descents and pens');
    assertSamePixels(await canvasPixels(page), readBmp(file), 'the text');
    await endsOnEscape(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// The learners' examples: the desktop test's scripts, the desktop's pictures
// ---------------------------------------------------------------------------

// tests/examples/scripts.txt (its format is described at its top) as
// [{ name, ends: 'close' or 'escape', fonts, steps: [{ ticks } or { input: xdotool arguments }] }].
// Each example's steps are read by genv-run itself (--print-steps), the one parser of
// its scripts: their lines are kept where they are, so that its messages name them.
function readScripts(file) {
  const scripts = [];
  const lines = readFileSync(file, 'utf8').split('\n');
  lines.forEach((line, i) => {
    const words = line.trim().split(/\s+/);
    if (!words[0] || words[0].startsWith('#')) return;
    if (!/^\s/.test(line)) scripts.push({ name: words[0], ends: words[1], fonts: words[2] === 'fonts', lines: [] });
    else if (!scripts.length) assert.fail(`${file}:${i + 1}: a step before the first example`);
    else scripts.at(-1).lines[i] = line;
  });
  const dir = mkdtempSync(join(tmpdir(), 'genv-scripts-'));
  try {
    for (const script of scripts) {
      const text = Array.from({ length: lines.length }, (_, i) => script.lines[i] ?? '').join('\n');
      writeFileSync(join(dir, 'script.txt'), text);
      const steps = JSON.parse(execFileSync(genvRun, ['--print-steps', '--script', join(dir, 'script.txt')],
        { encoding: 'utf8' }));
      script.steps = steps.map((s) => {
        if (s.step === 'ticks') return { ticks: Number(s.args[0]) };
        // A key or mouse step of genv-run's scripts is one xdotool command as it stands.
        assert.ok(xdotoolCommands.has(s.step), `${file}:${s.line}: no page action for ${s.step}`);
        return { input: [s.step, ...s.args] };
      });
      delete script.lines;
    }
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
  return scripts;
}

// xdotool's key names that are not the key's own character, as the page's keyboard names them.
const keyNames = { space: 'Space', BackSpace: 'Backspace', Left: 'ArrowLeft', Right: 'ArrowRight', Escape: 'Escape' };
const pageKey = (name) => {
  assert.ok(name in keyNames || name.length === 1, `no key for xdotool's ${name}`);
  return keyNames[name] || name;
};
const xdotoolCommands = new Set(['key', 'keydown', 'keyup', 'mousemove', 'mousedown', 'mouseup', 'click', 'type']);
// genv-run's steps that the examples' scripts leave to the desktop test: they end the
// run or take its shot, which the page's run does its own way. With ticks and the
// xdotool commands above, every step genv-run knows (a test below says so).
const desktopOnlySteps = new Set(['close', 'shot', 'end']);

// Does what xdotool would with `args` on the desktop, on the page's screen: keys go to
// the page, the mouse's window pixels become canvas pixels. Returns the number of
// input events the page receives.
async function xdotoolOnPage(page, args) {
  const button = (b) => ({ 1: 'left', 2: 'middle', 3: 'right' })[b];
  let events = 0;
  for (let i = 0; i < args.length;) {
    const command = args[i++];
    if (command === 'key') {
      for (; i < args.length && !xdotoolCommands.has(args[i]); events += 2) await page.keyboard.press(pageKey(args[i++]));
    } else if (command === 'keydown' || command === 'keyup') {
      await page.keyboard[command === 'keydown' ? 'down' : 'up'](pageKey(args[i++]));
      events += 1;
    } else if (command === 'mousemove') {
      await page.mouse.move(...await screenPoint(page, Number(args[i]), Number(args[i + 1])));
      i += 2;
      events += 1;
    } else if (command === 'mousedown' || command === 'mouseup' || command === 'click') {
      const options = { button: button(args[i++]) };
      if (command !== 'mouseup') await page.mouse.down(options);
      if (command !== 'mousedown') await page.mouse.up(options);
      events += command === 'click' ? 2 : 1;
    } else if (command === 'type') {
      // A US keyboard's characters as its keys type them, the others from the Hungarian layout.
      for (const c of args[i++]) {
        if (c < '\x80') await page.keyboard.press(c);
        else await key(page, hungarian(c));
        events += 2;
      }
    } else {
      assert.fail(`no page action for xdotool's ${command}`);
    }
  }
  return events;
}

// Takes the page's font files away before its program starts, as the desktop test's
// run without fonts does: load_font finds no file and the program writes in the
// built-in font.
function withoutFonts(page) {
  return changeModule(page, (m) => {
    // Run in the program's worker before main, with its file system.
    m.genvSetup = function (FS) {
      const remove = (dir) => FS.readdir(dir).forEach((name) => {
        const path = `${dir === '/' ? '' : dir}/${name}`;
        if (name === '.' || name === '..' || /^\/(dev|proc|tmp)$/.test(path)) return;
        if (FS.isDir(FS.stat(path).mode)) remove(path);
        else if (/\.[ot]tf$/i.test(name)) FS.unlink(path);
      });
      remove('/');
    };
  });
}

describe('the examples', () => {
  const scripts = readScripts(join(sourceDir, 'tests/examples/scripts.txt'));
  test('every step genv-run knows is a page action or left to the desktop', () => {
    const known = JSON.parse(execFileSync(genvRun, ['--print-steps'], { encoding: 'utf8' })).map((f) => f.step);
    const here = ['ticks', ...xdotoolCommands, ...desktopOnlySteps];
    assert.deepEqual(here.sort(), known.sort(), 'genv-run --print-steps against xdotoolCommands and desktopOnlySteps');
  });
  test('every example page has a script, and every script a page', () => {
    const pages = readdirSync(join(webBuild, 'site')).filter((f) => f.endsWith('.html'))
      .map((f) => f.slice(0, -5)).filter((n) => n !== 'index' && n !== 'spring');
    assert.deepEqual(scripts.map((s) => s.name).sort(), pages.sort());
  });

  // On a 640x480 screen, as on the desktop; ticks and input step by step, each handled
  // before the next. A run ends as on the desktop: the page's End button is the
  // window's close button. Resolves to the last frame.
  async function run(script, prepare) {
    const page = await open(`/site/${script.name}.html?step&size=640x480`, prepare);
    let ticks = 0, inputs = 0;
    await settle(page);
    for (const s of script.steps) {
      if (s.ticks) {
        ticks += s.ticks;
        await page.evaluate((n) => Module.genv.step(n), s.ticks);
      } else {
        inputs += await xdotoolOnPage(page, s.input);
      }
      await settle(page, { ticks, inputs });
    }
    const frame = await canvasPixels(page);
    if (script.ends === 'close') {
      await page.click('#end');
      await page.waitForFunction(() => Module.genv.ended);
      assert.equal((await genv(page)).exitStatus, 0);
    } else {
      await endsOnEscape(page);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
    return frame;
  }

  // The frame equals the reference; else it is written beside the pages.
  function assertFrame(frame, reference, what) {
    try {
      assertSamePixels(frame, readPicture(reference), what);
    } catch (e) {
      const file = join(webBuild, `${what.replaceAll(' ', '-')}.png`);
      writePicture(frame, file);
      assert.fail(`${e.message}\n  the page's frame is in ${file}`);
    }
  }

  for (const script of scripts) {
    const reference = join(sourceDir, 'examples', `${script.name}.png`);
    test(`${script.name}: the frame is the desktop's`, async () => {
      const frame = await run(script);
      assertFrame(frame, reference, script.name);
    });
    if (script.fonts) {
      test(`${script.name} without its fonts: the frame is the desktop's`, async () => {
        const frame = await run(script, withoutFonts);
        assertFrame(frame, join(sourceDir, 'tests/examples/no_font', `${script.name}.png`), `${script.name} without fonts`);
      });
    }
  }
});

// ---------------------------------------------------------------------------
// Every page of the site
// ---------------------------------------------------------------------------

describe('every page', () => {
  const site = join(webBuild, 'site');
  const pages = readdirSync(site).filter((f) => f.endsWith('.html') && f !== 'index.html').sort();

  test('the index links every page', async () => {
    const page = await context.newPage();
    await page.goto(origin + '/site/index.html');
    const links = await page.$$eval('li a', (as) => as.map((a) => a.getAttribute('href')));
    assert.deepEqual([...links].sort(), pages);
    await page.close();
  });

  for (const name of pages) {
    test(`${name}: draws, ends on Esc, takes keys and the mouse`, async () => {
      const running = async () => {
        const page = await open(`/site/${name}?size=800x600`);
        // Running: something drawn and shown, then waiting for input (or ticking).
        await page.waitForFunction(() => Module.genv.frames > 0 && (Module.genv.waiting || Module.genv.ticks > 3));
        return page;
      };
      let page = await running();
      const px = await canvasPixels(page);
      assert.ok(px.width > 0 && px.height > 0, 'a screen was opened');
      assert.ok(px.rgb.some((v, i) => v !== px.rgb[i % 3]), 'the screen is not one colour');
      await endsOnEscape(page);
      assert.deepEqual(page.errors, []);
      await page.close();

      // Keys and clicks reach the program (which may end on one of them) without errors.
      page = await running();
      for (const k of [keys.w, keys['ő'], keys.up]) await key(page, k);
      const box = await page.locator('#screen').boundingBox();
      await page.mouse.click(box.x + box.width / 2, box.y + box.height / 2);
      await page.waitForFunction(() => Module.genv.inputs >= 9 || Module.genv.ended);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});
