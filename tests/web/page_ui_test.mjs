// page_ui_test.mjs - a program's page as people use it, in headless chromium: with the
// keyboard alone (Tab is the program's, Shift+Tab leaves the screen, buttons give the
// keyboard back), on a phone (device pixel ratio 3 and a fractional one: the layout,
// the screen's units, the size of its text, the Keyboard button; the demo's texts clear
// of each other and of what moves, seen in its frames), in full screen when
// the program ends, and with screens the browser cannot give or that are too thin to
// see. The titles come whole from UTF-8 banners, and a page's header links only pages
// that are there.
//
//     GENV_WEB_BUILD=build-web node --test tests/web/page_ui_test.mjs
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
import { launch, screenPixels, serve } from './browser.mjs';

const webBuild = resolve(process.env.GENV_WEB_BUILD || 'build-web');
const cmake = process.env.CMAKE || 'cmake';
const sourceDir = fileURLToPath(new URL('../..', import.meta.url));

let server, context, scratch;

before(async () => {
  server = await serve(webBuild);
  scratch = mkdtempSync(join(tmpdir(), 'genv-page-ui-'));
  context = await launch({ width: 1000, height: 760 });
});

after(async () => {
  await context?.close();
  server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

// Opens a page of the web build in `where` (a browser context); its errors are kept
// in page.errors.
async function open(path, where = context) {
  const page = await where.newPage();
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(server.origin + path);
  await page.waitForFunction(() => window.Module && Module.genv && Module.genv.frames !== undefined);
  return page;
}

const waiting = (page) => page.waitForFunction(() => Module.genv.waiting);
const output = async (page) => (await page.textContent('#output')).split('\n')
  .filter((l) => l && !l.startsWith('timer'));
// Where the keyboard is: 'screen' (the screen's keys field), a button's id, or the element.
const focused = (page) => page.evaluate(() => {
  const a = document.activeElement;
  return document.getElementById('stage').contains(a) ? 'screen' : a.id || a.tagName;
});

// ---------------------------------------------------------------------------
// Titles and the header
// ---------------------------------------------------------------------------

describe('titles and links', () => {
  test('the title is a UTF-8 banner\'s first line, in the header and the tab; the header links an index ' +
       'only when there is one', () => {
    // [the source's first bytes, the title]
    const table = [
      ['// main.cpp - árvíztűrő tükörfúrógép\n', 'árvíztűrő tükörfúrógép'],
      // The banner's first line alone: the lines after it describe the program.
      ['// main.cpp - Labda & <játék> a képernyőn \n// ŐŰ a második sorban\n\nint main() {}\n',
       'Labda &amp; &lt;játék&gt; a képernyőn'],
      ['\ufeff// labda.cpp - Pattogó labda\r\n// két sorban\r\n\r\n', 'Pattogó labda'],
      ['#include "graphics.hpp"\n// x.cpp - not a banner\n', 'prog'],
    ];
    const lines = ['cmake_minimum_required(VERSION 3.16)',
                   'include(' + join(sourceDir, 'cmake/web/web-page.cmake') + ')',
                   'set(GENV_WEB_ASSETS_DIR ' + join(sourceDir, 'web') + ')'];
    table.forEach(([text], i) => {
      writeFileSync(join(scratch, `title${i}.cpp`), text);
      const index = i ? '' : 'index.html';
      lines.push(`genv_web_title(title ${join(scratch, `title${i}.cpp`)})`,
                 'if(title STREQUAL "")', '  set(title prog)', 'endif()',
                 `genv_web_write_page(${join(scratch, 'titles')} page${i}.html prog "\${title}" "${index}")`);
    });
    writeFileSync(join(scratch, 'titles.cmake'), lines.join('\n') + '\n');
    execFileSync(cmake, ['-P', join(scratch, 'titles.cmake')], { stdio: 'pipe' });
    table.forEach(([, title], i) => {
      const html = readFileSync(join(scratch, 'titles', `page${i}.html`), 'utf8');
      assert.equal(/<span class="title">(.*)<\/span>/.exec(html)?.[1], title, `page${i}: the title`);
      assert.equal(/<title>(.*)<\/title>/.exec(html)?.[1], title, `page${i}: the tab's title`);
      const header = /<header>([\s\S]*?)<\/header>/.exec(html)[1];
      const links = [...header.matchAll(/href="([^"]*)"/g)].map((m) => m[1]);
      assert.deepEqual(links, i ? [] : ['index.html'], `page${i}: the header's links`);
    });
  });

  test('every page of the site has a viewport tag, and its header links only pages that are there', () => {
    for (const dir of ['site', 'test-site']) {
      for (const file of readdirSync(join(webBuild, dir)).filter((f) => f.endsWith('.html'))) {
        const html = readFileSync(join(webBuild, dir, file), 'utf8');
        assert.match(html, /<meta name="viewport" content="width=device-width, initial-scale=1">/,
                     `${dir}/${file}`);
        const header = /<header>([\s\S]*?)<\/header>/.exec(html)?.[1] || '';
        for (const [, href] of header.matchAll(/href="([^"]*)"/g)) {
          assert.ok(readdirSync(join(webBuild, dir)).includes(href),
                    `${dir}/${file} links ${href}, which is not there`);
        }
      }
    }
  });
});

// ---------------------------------------------------------------------------
// The keyboard alone
// ---------------------------------------------------------------------------

describe('keyboard users', () => {
  test('Tab is the program\'s; Shift+Tab reaches End and releases Shift; Enter on End', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await waiting(page);
    assert.equal(await focused(page), 'screen');
    await page.keyboard.press('Tab');
    await page.waitForFunction(() => Module.genv.inputs >= 2);
    assert.equal(await focused(page), 'screen', 'Tab stays on the screen');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'end', 'Shift+Tab moves to the first button');
    await page.waitForFunction(() => Module.genv.waiting && Module.genv.inputs >= 4);
    assert.deepEqual((await output(page)).slice(1), ['key 9', 'key 65546', 'key -65546'],
                     'the program got Tab, and Shift pressed and released, but no Shift+Tab');
    assert.equal(await page.textContent('#hint'), 'Click the screen to give it the keyboard.');
    // Tab goes on through the buttons; Shift+Tab from the first one returns to the screen.
    await page.keyboard.press('Tab');
    assert.equal(await focused(page), 'fullscreen');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Shift+Tab');
    assert.equal(await focused(page), 'screen');
    await page.keyboard.press('Shift+Tab');
    await page.keyboard.press('Enter');  // End: the close request ends the probe
    await page.waitForFunction(() => Module.genv.ended);
    assert.equal(await focused(page), 'restart', 'the keyboard goes to Run again');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('after a button the keyboard is back on the screen, and keys reach the program', async () => {
    const page = await open('/test-site/input_probe.html?step');
    await waiting(page);
    assert.equal(await page.isVisible('#keyboard'), false, 'no Keyboard button without touch');
    // [the button, how it is used]
    const table = [['shot', 'click'], ['shot', 'key'], ['fullscreen', 'click']];
    let inputs = 0;
    for (const [button, how] of table) {
      if (how === 'click') {
        await page.click('#' + button);
      } else {
        await page.focus('#' + button);
        await page.keyboard.press('Space');
      }
      if (button === 'fullscreen') await page.waitForFunction(() => document.fullscreenElement !== null);
      assert.equal(await focused(page), 'screen', `after ${button} by ${how}`);
      await page.keyboard.press('w');
      inputs += 2;
      await page.waitForFunction((n) => Module.genv.waiting && Module.genv.inputs >= n, inputs);
    }
    assert.deepEqual((await output(page)).slice(1), ['key 119', 'key 119', 'key 119']);
    // In full screen, where the buttons are not, Shift+Tab leaves it for them.
    await page.keyboard.press('Shift+Tab');
    await page.waitForFunction(() => document.fullscreenElement === null);
    assert.equal(await focused(page), 'end');
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// The end in full screen
// ---------------------------------------------------------------------------

describe('the end in full screen', () => {
  // [the page, how the program ends, what the page then says]
  const table = [
    ['/site/spring.html?size=300x200', 'close', /^The program has ended\.$/],
    ['/test-site/fail_probe.html', 't',
     /^The program has stopped with an error: an uncaught exception of type std::runtime_error/],
  ];
  for (const [path, how, said] of table) {
    test(`${path}, ended by ${how}: the page leaves full screen and says how it ended`, async () => {
      const page = await open(path);
      await page.waitForFunction(() => Module.genv.frames > 0);
      await page.click('#fullscreen');
      await page.waitForFunction(() => document.fullscreenElement !== null);
      if (how === 'close') await page.evaluate(() => Module.genv.close());
      else await page.keyboard.press(how);
      await page.waitForFunction(() => Module.genv.ended && document.fullscreenElement === null);
      assert.match((await page.textContent('#status')).trim(), said);
      assert.ok(await page.isVisible('#status'), 'the status is seen');
      assert.equal(await focused(page), 'restart', 'the keyboard goes to Run again');
      await page.close();
    });
  }
});

// ---------------------------------------------------------------------------
// Sizes
// ---------------------------------------------------------------------------

describe('sizes', () => {
  // [?size, the reasons the note gives, the size it offers]
  const table = [
    ['16383x16383', new RegExp(': its pixels need 2048 MB of memory, more than the 1984 MB a page\'s program ' +
                               'can have for them \\(2048 MB in all, less what the program itself takes\\), ' +
                               'and the page shows at most 8192 × 8192 pixels'),
     '8192x8192'],
    ['8193x8192', /: the page shows at most 8192 × 8192 pixels \(67108864\)\./, '8192x8191'],
  ];
  for (const [size, why, works] of table) {
    test(`?size=${size}: the page says why it cannot, and names a size that works`, async () => {
      const page = await open(`/site/spring.html?size=${size}`);
      await page.waitForFunction(() => Module.genv.ended);
      const note = await page.textContent('#note');
      const asked = size.replace('x', ' × ');
      assert.match(note, new RegExp(`^The browser cannot give this page a ${asked} screen: `));
      assert.match(note, why);
      assert.equal(await page.textContent('#note a'), `?size=${works}`);
      await Promise.all([page.waitForEvent('load'), page.click('#note a')]);
      assert.equal(new URL(page.url()).searchParams.get('size'), works);
      await page.waitForFunction(() => window.Module && Module.genv && Module.genv.frames >= 2, null,
                                 { timeout: 60000 });
      assert.equal(await page.isVisible('#note'), false);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('a screen too thin to see is shown stretched, and the page says so', async () => {
    // [?size, the least shown side in CSS pixels, stretched]
    const table = [['16383x1', 16, true], ['5x16383', 16, true], ['640x480', 100, false]];
    for (const [size, least, stretched] of table) {
      const page = await open(`/site/spring.html?size=${size}`);
      await page.waitForFunction(() => Module.genv.frames >= 1);
      const box = await page.locator('#screen').boundingBox();
      assert.ok(Math.min(box.width, box.height) >= least, `${size} shown ${box.width} x ${box.height}`);
      assert.equal(await page.isVisible('#shown'), stretched, `${size}: what the page says`);
      if (stretched) assert.match(await page.textContent('#shown'), /, is stretched to be seen\./);
      await page.close();
    }
  });
});

// ---------------------------------------------------------------------------
// Phones
// ---------------------------------------------------------------------------

// What the demo's frames show of its texts, which stand still, and of the spring, the
// ball and the plots, which move: `frames` are screens of one size ({ width, height, rgb }).
// A pixel lit alike in every frame is still, one lit otherwise in some frame moves. The
// still pixels, each colour apart, are grouped into boxes: a pixel joins the box of one of
// its colour up to 8 columns to the side and a row up or down, so a box is a word or a
// part of one. Still white in one column is the spring's top, which every frame draws;
// the other white is the commands, the other colours the legend. Returns the faults: a
// legend box meeting a command box or the spring, a moving pixel inside a text's box,
// and a text missing (the legend's three colours and the commands' white).
function textsApart(frames) {
  const { width, height } = frames[0], n = width * height;
  const rgb = (f, i) => (f.rgb[3 * i] << 16) | (f.rgb[3 * i + 1] << 8) | f.rgb[3 * i + 2];
  const still = new Int32Array(n).fill(-1), moving = new Uint8Array(n);
  for (let i = 0; i < n; i++) {
    const c = rgb(frames[0], i);
    if (frames.every((f) => rgb(f, i) === c)) {
      if (c !== 0) still[i] = c;
    } else {
      moving[i] = 1;
    }
  }
  const parent = new Int32Array(n).map((_, i) => i);
  const root = (i) => (parent[i] === i ? i : (parent[i] = root(parent[i])));
  for (let i = 0; i < n; i++) {
    if (still[i] < 0) continue;
    const x = i % width, y = (i - x) / width;
    for (let dy = 0; dy <= 1 && y + dy < height; dy++) {
      for (let dx = -8; dx <= 8; dx++) {
        const j = i + dy * width + dx;
        const near = (dy || dx > 0) && x + dx >= 0 && x + dx < width;
        if (near && still[j] === still[i]) parent[root(j)] = root(i);
      }
    }
  }
  const boxes = new Map();
  for (let i = 0; i < n; i++) {
    if (still[i] < 0) continue;
    const x = i % width, y = (i - x) / width, r = root(i);
    const b = boxes.get(r) || { colour: still[i], x0: x, y0: y, x1: x, y1: y };
    boxes.set(r, { ...b, x0: Math.min(b.x0, x), y0: Math.min(b.y0, y), x1: Math.max(b.x1, x),
                   y1: Math.max(b.y1, y) });
  }
  const white = 0xffffff, all = [...boxes.values()];
  const spring = all.filter((b) => b.colour === white && b.x0 === b.x1 && b.y1 - b.y0 > 20);
  const commands = all.filter((b) => b.colour === white && !spring.includes(b));
  const legend = all.filter((b) => b.colour !== white);
  const str = (b) => `(${b.x0}, ${b.y0})-(${b.x1}, ${b.y1})`;
  const meet = (a, b) => a.x0 <= b.x1 && b.x0 <= a.x1 && a.y0 <= b.y1 && b.y0 <= a.y1;
  const faults = [];
  for (const c of [0xff6464, 0x64ff64, 0x6464ff, white]) {
    const seen = [...legend, ...commands].some((b) => b.colour === c);
    if (!seen) faults.push(`no still text in #${c.toString(16)}`);
  }
  for (const l of legend) {
    for (const b of [...commands, ...spring]) {
      const what = spring.includes(b) ? 'spring\'s' : 'commands\'';
      if (meet(l, b)) faults.push(`the legend's ${str(l)} meets the ${what} ${str(b)}`);
    }
  }
  for (const t of [...legend, ...commands]) {
    let first = null;
    for (let y = t.y0; y <= t.y1 && !first; y++) {
      for (let x = t.x0; x <= t.x1 && !first; x++) if (moving[y * width + x]) first = `(${x}, ${y})`;
    }
    if (first) faults.push(`a moving pixel at ${first} inside the text ${str(t)}`);
  }
  return faults;
}

describe('phones', () => {
  test('390x844 at device pixel ratio 3, touch: the demo\'s commands, legend, spring and plots apart ' +
       'in its frames', async () => {
    const device = { deviceScaleFactor: 3, isMobile: true, hasTouch: true };
    const phone = await launch({ width: 390, height: 844 }, device);
    try {
      const page = await open('/site/spring.html?step', phone);
      // From tick 200 on, when the first samples' plots have left the 390 px wide screen,
      // a frame every 13 ticks, over about two swings of the ball.
      const frames = [];
      for (let ticks = 200, done = 0; ticks <= 200 + 13 * 11; done = ticks, ticks += 13) {
        await page.evaluate((k) => Module.genv.step(k), ticks - done);
        await page.waitForFunction((t) => Module.genv.waiting && Module.genv.ticks === t, ticks);
        frames.push(await screenPixels(page));
      }
      assert.equal(`${frames[0].width}x${frames[0].height}`, '390x844', 'the screen the program got');
      assert.deepEqual(textsApart(frames), []);
      assert.deepEqual(page.errors, []);
      await page.close();
    } finally {
      await phone.close();
    }
  });

  // [device pixel ratio, the screen the program gets, what the page says of its units]
  const table = [
    [3, '390x844', /counts in CSS pixels \(3 device pixels each\)/],
    [2.625, '512x1108', /counts in steps of 2 device pixels/],
  ];
  for (const [dpr, screen, units] of table) {
    test(`390x844 at device pixel ratio ${dpr}: the demo fits, text readable; Keyboard`, async () => {
      const device = { deviceScaleFactor: dpr, isMobile: true, hasTouch: true };
      const phone = await launch({ width: 390, height: 844 }, device);
      try {
        let page = await open('/site/spring.html', phone);
        await page.waitForFunction(() => Module.genv.frames >= 1);
        const look = await page.evaluate(() => {
          const c = Module.canvas, r = c.getBoundingClientRect();
          const lowest = Math.max(...[...document.querySelectorAll('#controls button')]
            .filter((b) => !b.hidden).map((b) => b.getBoundingClientRect().bottom));
          return { screen: `${c.width}x${c.height}`, glyph: 17 * r.height / c.height, lowest,
                   height: window.innerHeight, wide: document.documentElement.scrollWidth };
        });
        assert.equal(look.screen, screen, 'the screen\'s size');
        assert.ok(look.glyph >= 8, `a glyph is ${look.glyph} CSS px high`);
        assert.ok(look.lowest <= look.height, `the controls end at ${look.lowest} of ${look.height}`);
        assert.ok(look.wide <= 390, `the page is ${look.wide} px wide`);
        assert.match(await page.textContent('#shown'), units);
        // Fingers' targets; no keyboard hint; the status in the first screen, also once
        // the program has ended and says so.
        const small = await page.evaluate(() => [...document.querySelectorAll('button, a')]
          .filter((e) => e.getClientRects().length)
          .map((e) => [e.id || e.textContent, e.getBoundingClientRect()])
          .filter(([, r]) => r.width < 44 || r.height < 44)
          .map(([what, r]) => `${what} ${r.width}x${r.height}`));
        assert.deepEqual(small, [], 'targets smaller than 44 CSS px');
        assert.equal(await page.isVisible('#hint'), false, 'a keyboard hint on a touch device');
        const statusAt = () => page.evaluate(() => [document.getElementById('status').textContent,
          document.getElementById('status').getBoundingClientRect().bottom, window.innerHeight]);
        let [said, bottom, height] = await statusAt();
        assert.ok(bottom <= height, `the status "${said}" ends at ${bottom} of ${height}`);
        await page.tap('#end');
        await page.waitForFunction(() => Module.genv.ended);
        [said, bottom, height] = await statusAt();
        assert.ok(bottom <= height, `the status "${said}" ends at ${bottom} of ${height}`);
        await page.close();

        // The index fits too; the Keyboard button asks for the device's keyboard, and
        // what it types reaches the program as typed keys.
        page = await phone.newPage();
        await page.goto(server.origin + '/site/index.html');
        assert.ok(await page.evaluate(() => document.documentElement.scrollWidth <= 390), 'the index fits');
        await page.close();
        page = await open('/test-site/input_probe.html?step', phone);
        await waiting(page);
        assert.equal(await page.getAttribute('textarea', 'inputmode'), 'none', 'no keyboard until asked');
        await page.tap('#keyboard');
        assert.equal(await focused(page), 'screen');
        assert.equal(await page.getAttribute('textarea', 'inputmode'), 'text');
        assert.equal(await page.getAttribute('#keyboard', 'aria-pressed'), 'true');
        const cdp = await phone.newCDPSession(page);
        await cdp.send('Input.insertText', { text: 'aő' });
        await page.waitForFunction(() => Module.genv.waiting && Module.genv.inputs >= 4);
        assert.deepEqual((await output(page)).slice(1), ['key 97', 'key 245']);
        assert.deepEqual(page.errors, []);
        await page.close();
      } finally {
        await phone.close();
      }
    });
  }
});
