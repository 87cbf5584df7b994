// pages_test.mjs - the web pages in a real browser: Debian's chromium, headless, driven
// through the DevTools protocol, on pages served from this machine.
//
// The demo's frames are compared pixel for pixel with the same frames drawn natively
// (spring_frame on a virtual X server of the page's size); the input probe shows the
// key codes, mouse events and timer ticks a program reads; every page must run and
// end on Esc with the page saying so.
//
// TrueType text is drawn by the browser from the packed font file, so its metrics are
// compared with the desktop's within a pixel or two, and its pixels by their kind.
//
//     GENV_WEB_BUILD=build-web NATIVE_BUILD=build WITH_XVFB=scripts/with-xvfb \
//     node --test tests/web/pages_test.mjs
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launch, serve } from './browser.mjs';

const env = (name, fallback) => process.env[name] || fallback;
const webBuild = resolve(env('GENV_WEB_BUILD', 'build-web'));
const nativeBuild = resolve(env('NATIVE_BUILD', 'build'));
const springFrame = join(nativeBuild, 'tests/spring_frame');
const textProbe = join(nativeBuild, 'tests/text_probe');
const drawProbe = join(nativeBuild, 'tests/draw_probe');
const withXvfb = resolve(env('WITH_XVFB', 'scripts/with-xvfb'));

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

// Opens a page; its errors fail the test that reads them (page.errors).
async function open(path) {
  const page = await context.newPage();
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

function assertSamePixels(actual, expected, what) {
  assert.deepEqual([actual.width, actual.height], [expected.width, expected.height], `${what}: size`);
  const hex = (p, i) => '#' + p.rgb.subarray(3 * i, 3 * i + 3).toString('hex');
  for (let i = 0; i < expected.width * expected.height; i++) {
    if (actual.rgb.compare(expected.rgb, 3 * i, 3 * i + 3, 3 * i, 3 * i + 3) !== 0) {
      const x = i % expected.width, y = Math.floor(i / expected.width);
      assert.fail(`${what}: first different pixel (${x}, ${y}): page ${hex(actual, i)}, native ${hex(expected, i)}`);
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

const keys = {
  plus: { key: '+', code: 'Equal', vk: 187, text: '+', shift: true },
  minus: { key: '-', code: 'Minus', vk: 189, text: '-' },
  w: { key: 'w', code: 'KeyW', vk: 87, text: 'w' },
  s: { key: 's', code: 'KeyS', vk: 83, text: 's' },
  W: { key: 'W', code: 'KeyW', vk: 87, text: 'W', shift: true },
  escape: { key: 'Escape', code: 'Escape', vk: 27, text: '\x1b' },
  'ő': { key: 'ő', code: 'BracketLeft', vk: 219, text: 'ő' },
  'Ő': { key: 'Ő', code: 'BracketLeft', vk: 219, text: 'Ő', shift: true },
  'ű': { key: 'ű', code: 'Backslash', vk: 220, text: 'ű' },
  'é': { key: 'é', code: 'Semicolon', vk: 186, text: 'é' },
  'á': { key: 'á', code: 'Quote', vk: 222, text: 'á' },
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
  // "font 1 width 228 ascent 19 descent 4\npen 238 10" -> { font: 1, width: 228, ... }
  const parse = (out) => Object.fromEntries([...out.matchAll(/(\w+) (-?\d+)/g)].map((m) => [m[1], Number(m[2])]));

  test('draws in the packed font, with the metrics of the desktop within a pixel or two', async () => {
    const native = parse(execFileSync(withXvfb, ['640x480', textProbe, '--once'], { encoding: 'utf8' }));
    const page = await open('/test-site/text_probe.html');
    await page.waitForFunction(() => Module.genv.waiting && Module.genv.frames === 1);
    const web = parse(await page.textContent('#output'));
    assert.equal(web.font, 1, 'the font file is in the page');
    assert.deepEqual([web.ascent, web.descent], [native.ascent, native.descent], 'ascent and descent');
    assert.ok(Math.abs(web.width - native.width) <= 2, `width ${web.width}, desktop ${native.width}`);
    assert.equal(web.pen, 10 + web.width, 'the pen moves on by the width');

    // Inside the text's box: yellow, blue and blends of the two; outside it: blue only.
    const px = await canvasPixels(page);
    const kinds = new Set();
    for (let y = 0; y < px.height; y++) {
      for (let x = 0; x < px.width; x++) {
        const [r, g, b] = px.rgb.subarray(3 * (y * px.width + x), 3 * (y * px.width + x) + 3);
        const inside = x >= 10 && x < 10 + web.width + 2 && y >= 10 && y < 10 + web.ascent + web.descent + 1;
        if (!inside) assert.deepEqual([r, g, b], [0, 0, 160], `pixel (${x}, ${y}) outside the text`);
        else {
          assert.equal(r, g, `pixel (${x}, ${y}) is a blend of yellow and blue`);
          kinds.add(r === 255 ? 'yellow' : r === 0 ? 'blue' : 'blend');
        }
      }
    }
    assert.deepEqual([...kinds].sort(), ['blend', 'blue', 'yellow']);
    await endsOnEscape(page);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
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
