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
// files: its metrics and pixels are compared with the desktop's (SDL_ttf) exactly.
//
//     GENV_WEB_BUILD=build-web NATIVE_BUILD=build WITH_XVFB=scripts/with-xvfb \
//     node --test tests/web/pages_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve } from './browser.mjs';

const env = (name, fallback) => process.env[name] || fallback;
const webBuild = resolve(env('GENV_WEB_BUILD', 'build-web'));
const nativeBuild = resolve(env('NATIVE_BUILD', 'build'));
const springFrame = join(nativeBuild, 'tests/spring_frame');
const textProbe = join(nativeBuild, 'tests/text_probe');
const drawProbe = join(nativeBuild, 'tests/draw_probe');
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

// Waits until the program has taken everything and waits, with `ticks` ticks and at
// least `inputs` input events delivered.
async function settle(page, { ticks = 0, inputs = 0 } = {}) {
  await page.waitForFunction(([t, i]) => Module.genv.waiting && Module.genv.ticks === t &&
                                         Module.genv.inputs >= i, [ticks, inputs]);
}

// ---------------------------------------------------------------------------
// Pixels
// ---------------------------------------------------------------------------

// The canvas as { width, height, rgb } (3 bytes per pixel, rows top down).
async function canvasPixels(page) {
  const { width, height, data } = await page.evaluate(() => {
    const c = Module.canvas;
    const rgba = c.getContext('2d').getImageData(0, 0, c.width, c.height).data;
    let s = '';
    for (let i = 0; i < rgba.length; i += 4) s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return { width: c.width, height: c.height, data: btoa(s) };
  });
  return { width, height, rgb: Buffer.from(data, 'base64') };
}

// A 24-bit bottom-up BMP file as { width, height, rgb }.
function readBmp(file) {
  const b = readFileSync(file);
  assert.equal(b.toString('latin1', 0, 2), 'BM');
  assert.equal(b.readUInt16LE(28), 24, 'a 24-bit picture');
  const width = b.readInt32LE(18), height = b.readInt32LE(22), offset = b.readUInt32LE(10);
  const stride = (3 * width + 3) & ~3;
  const rgb = Buffer.alloc(3 * width * height);
  for (let y = 0; y < height; y++) {
    const row = offset + (height - 1 - y) * stride;
    for (let x = 0; x < width; x++) {
      rgb[3 * (y * width + x)] = b[row + 3 * x + 2];
      rgb[3 * (y * width + x) + 1] = b[row + 3 * x + 1];
      rgb[3 * (y * width + x) + 2] = b[row + 3 * x];
    }
  }
  return { width, height, rgb };
}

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

// Fails naming the first pixel that differs, row by row.
function assertSamePixels(actual, expected, what) {
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], `${what}: size`);
  const hex = (p, i) => '#' + p.rgb.subarray(3 * i, 3 * i + 3).toString('hex');
  for (let i = 0; i < expected.width * expected.height; i++) {
    const x = i % expected.width, y = Math.floor(i / expected.width);
    if (actual.rgb.compare(expected.rgb, 3 * i, 3 * i + 3, 3 * i, 3 * i + 3) !== 0) {
      assert.fail(`${what}: first different pixel (${x}, ${y}): page ${hex(actual, i)}, expected ${hex(expected, i)}`);
    }
  }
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

async function endsOnEscape(page) {
  await key(page, keys.escape);
  await page.waitForFunction(() => Module.genv.ended);
  assert.equal((await page.textContent('#status')).trim(), 'The program has ended.');
  assert.equal((await genv(page)).exitStatus, 0);
}

// ---------------------------------------------------------------------------
// The demo
// ---------------------------------------------------------------------------

describe('the demo page', { timeout: 120000 }, () => {
  // Each case: the page's size (none: the default) and a script of ticks and keys.
  const cases = [
    { size: null, native: '1280x720', steps: ['t1'] },
    { size: null, native: '1280x720', steps: ['t40'] },
    { size: '643x487', native: '643x487', steps: ['t5', 'k43', 't10', 'k119', 'k119', 't20', 'k45', 'k115', 't3'] },
    { size: '320x1000', native: '320x1000', steps: ['t7', 'k43', 'k43', 't300'] },
  ];
  const keyOf = { 43: keys.plus, 45: keys.minus, 119: keys.w, 115: keys.s };

  for (const c of cases) {
    test(`frames equal the native ones: ${c.size || 'default size'}, ${c.steps.join(' ')}`, async () => {
      const page = await open('/site/spring.html?step' + (c.size ? `&size=${c.size}` : ''));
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
      assertSamePixels(await canvasPixels(page), nativeFrame(c.native, c.steps), `after ${c.steps.join(' ')}`);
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
// What a program reads: the input probe
// ---------------------------------------------------------------------------

describe('the input probe', { timeout: 60000 }, () => {
  const lines = async (page) => (await page.textContent('#output')).split('\n').filter((l) => l);
  const events = async (page) => (await lines(page)).filter((l) => !l.startsWith('timer'));

  test('the page size is the primary screen size; keys arrive with the desktop codes', async () => {
    const page = await open('/test-site/input_probe.html?step&size=1023x611');
    await settle(page);
    assert.deepEqual(await lines(page), ['screen 1023 611']);
    assert.equal(await page.textContent('#caption'), 'input probe ő', 'the caption');
    assert.equal(await page.title(), 'input probe ő — genv');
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
    const box = await page.locator('#screen').boundingBox();
    await page.mouse.move(box.x + 10.5, box.y + 20.5);
    await settle(page, { inputs: 1 });
    await page.mouse.down();
    await page.mouse.up({ button: 'left' });
    await page.mouse.move(box.x + 319.5, box.y + 199.5);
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

  test('timer ticks keep coming, with rising times', async () => {
    const page = await open('/test-site/input_probe.html');
    await page.waitForFunction(() => Module.genv.ticks >= 6);
    const times = (await lines(page)).filter((l) => l.startsWith('timer')).map((l) => Number(l.split(' ')[1]));
    assert.ok(times.length >= 5, `ticks read: ${times.length}`);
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

describe('TrueType text', { timeout: 60000 }, () => {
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
// [{ name, fonts, steps: [{ ticks } or { input: xdotool arguments }] }].
function readScripts(file) {
  const scripts = [];
  readFileSync(file, 'utf8').split('\n').forEach((line, i) => {
    const words = line.trim().split(/\s+/);
    if (!words[0] || words[0].startsWith('#')) return;
    const fail = (what) => assert.fail(`${file}:${i + 1}: ${what}`);
    if (!/^\s/.test(line)) scripts.push({ name: words[0], fonts: words[2] === 'fonts', steps: [] });
    else if (!scripts.length) fail('a step before the first example');
    else if (words[0] === 'ticks') scripts.at(-1).steps.push({ ticks: Number(words[1]) });
    else if (words[0] === 'input') scripts.at(-1).steps.push({ input: words.slice(1) });
    else if (words[0] === 'type') {
      scripts.at(-1).steps.push({ input: ['type', line.slice(line.indexOf('"') + 1, line.lastIndexOf('"'))] });
    } else fail(`unknown step ${words[0]}`);
  });
  return scripts;
}

// xdotool's key names that are not the key's own character, as the page's keyboard names them.
const keyNames = { space: 'Space', BackSpace: 'Backspace', Left: 'ArrowLeft', Right: 'ArrowRight', Escape: 'Escape' };
const pageKey = (name) => {
  assert.ok(name in keyNames || name.length === 1, `no key for xdotool's ${name}`);
  return keyNames[name] || name;
};
const xdotoolCommands = new Set(['key', 'keydown', 'keyup', 'mousemove', 'mousedown', 'mouseup', 'click', 'type']);

// Does what xdotool would with `args` on the desktop, on the page's screen: keys go to
// the page, the mouse's window pixels become canvas pixels. Returns the number of
// input events the page receives.
async function xdotoolOnPage(page, args) {
  const box = await page.locator('#screen').boundingBox();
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
      await page.mouse.move(box.x + Number(args[i]) + 0.5, box.y + Number(args[i + 1]) + 0.5);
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
async function withoutFonts(page) {
  await page.addInitScript(() => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set: (m) => {
        if (m === module) return;
        module = m;
        const initialised = m.onRuntimeInitialized;
        m.onRuntimeInitialized = function () {
          const remove = (dir) => FS.readdir(dir).forEach((name) => {
            const path = `${dir === '/' ? '' : dir}/${name}`;
            if (name === '.' || name === '..' || /^\/(dev|proc|tmp)$/.test(path)) return;
            if (FS.isDir(FS.stat(path).mode)) remove(path);
            else if (/\.[ot]tf$/i.test(name)) FS.unlink(path);
          });
          remove('/');
          if (initialised) initialised.call(this);
        };
      },
    });
  });
}

describe('the examples', { timeout: 180000 }, () => {
  const scripts = readScripts(join(sourceDir, 'tests/examples/scripts.txt'));
  test('every example page has a script, and every script a page', () => {
    const pages = readdirSync(join(webBuild, 'site')).filter((f) => f.endsWith('.html'))
      .map((f) => f.slice(0, -5)).filter((n) => n !== 'index' && n !== 'spring');
    assert.deepEqual(scripts.map((s) => s.name).sort(), pages.sort());
  });

  // On a 640x480 screen, as on the desktop; ticks and input step by step, each handled
  // before the next. A page has no window to close: every run ends on Esc. Resolves to
  // the last frame.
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
    await endsOnEscape(page);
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

describe('every page', { timeout: 180000 }, () => {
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
