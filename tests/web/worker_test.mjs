// worker_test.mjs - the page whatever its program does: a program that never waits
// again (counting, `for (;;) n++;`, or drawing without end) leaves the page answering and
// is ended by the End button; so does one that prints half a million lines, prints for
// ever or saves ten thousand files, and what it printed and saved is all there; a hidden
// page draws nothing and its ticks wait; a loading page shows the bytes that came, and
// what the loader says stays out of the program's output. Headless chromium on pages
// served from this machine.
//
//     GENV_WEB_BUILD=build-web node --test tests/web/worker_test.mjs
//
// SPDX-License-Identifier: Zlib
import { after, before, describe } from 'node:test';
import { test } from './browser.mjs';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync } from 'node:fs';
import { createServer } from 'node:http';
import { join, resolve } from 'node:path';
import { launch, screenPixels, serve } from './browser.mjs';

const webBuild = resolve(process.env.GENV_WEB_BUILD || 'build-web');

let server, context;

before(async () => {
  server = await serve(webBuild);
  context = await launch({ width: 1000, height: 800 });
});

after(async () => {
  await context?.close();
  server?.close();
});

// Opens a page (its errors are collected in page.errors); `prepare` may add scripts first.
async function open(url, prepare) {
  const page = await context.newPage();
  if (prepare) await prepare(page);
  page.errors = [];
  page.on('pageerror', (e) => page.errors.push(e.message));
  await page.goto(url);
  await page.waitForFunction(() => window.Module && Module.genv && Module.genv.frames > 0);
  return page;
}

// Resolves once the page has had `n` animation frames: only a page whose own thread runs
// gets them.
const paints = (page, n) => page.evaluate((n) => new Promise((done) => {
  let left = n;
  const next = () => (--left > 0 ? requestAnimationFrame(next) : done());
  requestAnimationFrame(next);
}), n);

const press = (page, letter) => page.keyboard.press(letter);

// Asks the page `question` (run in it) and resolves to its answer; fails, saying `what`
// the test waited for, when the page has not answered within a second.
async function answer(page, question, what, arg) {
  let timer;
  const late = new Promise((_, fail) => {
    timer = setTimeout(() => fail(new Error(`the page did not answer within a second (${what})`)), 1000);
  });
  try {
    return await Promise.race([page.evaluate(question, arg), late]);
  } finally {
    clearTimeout(timer);
  }
}

// Asks the page `question` until its answer is true, each time within a second; fails
// with `what` it waited for and `seen(page)` (its last state) after `ms`.
async function keepsAnswering(page, question, what, ms = 60000) {
  const until = Date.now() + ms;
  for (let asked = 0; ; asked++) {
    if (await answer(page, question, `${what}, question ${asked + 1}`)) return asked;
    if (Date.now() > until) {
      assert.fail(`waited ${ms / 1000} s for ${what}; the page: ${JSON.stringify(await seen(page))}`);
    }
    await new Promise((done) => setTimeout(done, 50));
  }
}
const seen = (page) => page.evaluate(() => ({
  status: document.getElementById('status').textContent,
  earlier: document.getElementById('earlier-count').textContent,
  last: document.getElementById('output').textContent.slice(-60),
  files: document.querySelectorAll('#files a').length, ended: Module.genv.ended,
}));

describe('a program that never waits again', () => {
  // [the key that starts it, whether it goes on showing frames, End pressed twice, what
  // the page then says, the line it prints first, if any]
  const late = 'The page stopped the program: it did not end within a second of the close request.';
  const cases = [['b', false, false, late, 'saved 1'], ['d', true, false, late],
                 ['d', true, true, 'The page stopped the program.'],
                 ['l', false, false, late, 'looping']];  // for (;;) n++; spins
  for (const [letter, draws, twice, said, printed] of cases) {
    const what = `${letter}: the page answers and End${twice ? ' twice' : ''} stops it` +
                 (draws ? ', frames still shown' : '');
    test(what, async () => {
      const page = await open(`${server.origin}/test-site/busy_probe.html?size=640x480`);
      await press(page, letter);
      if (draws) {
        const first = await page.evaluate(() => Module.genv.frames);
        await page.waitForFunction((f) => Module.genv.frames > f + 20, first);
      } else {
        await page.waitForFunction((p) => document.getElementById('output').textContent.includes(p + '\n'),
                                   printed);
      }
      // The page's own thread runs: it paints, its controls answer.
      await paints(page, 20);
      assert.equal(await page.evaluate(() => Module.genv.ended), false, 'still running');
      await page.click('#end');
      if (twice) await page.click('#end');
      await page.waitForFunction(() => Module.genv.ended);
      assert.equal((await page.textContent('#status')).trim(), said);
      assert.ok(await page.isVisible('#restart'), 'Run again is offered');
      // Its worker is gone: no frame comes any more.
      const frames = await page.evaluate(() => Module.genv.frames);
      await paints(page, 10);
      assert.equal(await page.evaluate(() => Module.genv.frames), frames);
      if (letter === 'b') {
        // A file it wrote before it stopped waiting is offered all the same.
        assert.equal(await page.textContent('#files a'), 'Download busy.bmp');
      }
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }

  test('Esc and End still end a program that waits, at once and with its status', async () => {
    for (const how of ['escape', 'end']) {
      const page = await open(`${server.origin}/test-site/busy_probe.html?size=640x480`);
      if (how === 'escape') await press(page, 'Escape');
      else await page.click('#end');
      await page.waitForFunction(() => Module.genv.ended);
      assert.equal((await page.textContent('#status')).trim(), 'The program has ended.', how);
      assert.equal(await page.evaluate(() => Module.genv.exitStatus), 0, how);
      await page.close();
    }
  });
});

// ---------------------------------------------------------------------------
// A program that prints a lot, or saves many files
// ---------------------------------------------------------------------------

// Presses End; the program ends and the page says `said`.
async function endsOnEnd(page, said) {
  await page.click('#end');
  await page.waitForFunction(() => Module.genv.ended);
  assert.equal((await page.textContent('#status')).trim(), said);
}

describe('a program that prints a lot or saves many files', () => {
  const flood = () => open(`${server.origin}/test-site/flood_probe.html?size=320x200`);
  const lastLines = (page) => page.evaluate(() => document.getElementById('output').textContent.split('\n'));

  test('500000 lines: the page answers throughout, shows the last 2000, the whole output downloads; ' +
       'End ends it', async () => {
    const page = await flood();
    await press(page, 'p');
    await keepsAnswering(page, () => document.getElementById('output').textContent.endsWith('\nprinted\n'),
                         'the line "printed" after 500000 lines');
    const shown = await lastLines(page);
    assert.equal(shown.length, 2001, 'the output area: 2000 lines and the end of the last');
    assert.deepEqual([shown[0], shown[1998], shown[1999]], ['line 498001', 'line 499999', 'printed']);
    assert.equal(await page.textContent('#earlier-count'), '498001 earlier lines not shown.');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-output')]);
    assert.equal(download.suggestedFilename(), 'flood_probe-output.txt');
    const all = readFileSync(await download.path(), 'utf8').split('\n');
    assert.equal(all.length, 500002, 'every line downloaded');
    const wrong = all.findIndex((l, i) => l !== (i < 500000 ? `line ${i}` : i === 500000 ? 'printed' : ''));
    assert.equal(wrong, -1, `the downloaded line ${wrong}: ${all[wrong]}`);
    await endsOnEnd(page, 'The program has ended.');
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('10000 files: the page answers throughout, links the first 200, every file is in the ZIP; End ends it',
       async () => {
    const page = await flood();
    await press(page, 'f');
    await keepsAnswering(page, () => document.getElementById('output').textContent.includes('wrote 10000\n'),
                         'the line "wrote 10000"');
    await keepsAnswering(page, () => Module.genv.count() === 10000, '10000 files');
    await endsOnEnd(page, 'The program has ended.');
    const files = await page.evaluate(async () => {
      const links = [...document.querySelectorAll('#files a')];
      return { names: links.map((a) => a.download), first: await (await fetch(links[0].href)).text(),
               last: await (await fetch(links[199].href)).text() };
    });
    assert.deepEqual(files.names, Array.from({ length: 200 }, (_, i) => `out${i}.txt`), 'the links, in order');
    assert.deepEqual([files.first, files.last], ['file 0\n', 'file 199\n'], 'the linked bytes');
    assert.equal(await page.textContent('#more-files-count'), '9800 more files not listed.');
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-files')]);
    assert.equal(download.suggestedFilename(), 'flood_probe-files.zip');
    const zip = await download.path();
    execFileSync('unzip', ['-tq', zip]);  // every entry's CRC checked
    const listed = execFileSync('unzip', ['-Z1', zip], { encoding: 'utf8', maxBuffer: 1 << 24 }).trim().split('\n');
    assert.deepEqual(listed, Array.from({ length: 10000 }, (_, i) => `out${i}.txt`), 'the ZIP\'s files, in order');
    for (const i of [0, 4321, 9999]) {
      assert.equal(execFileSync('unzip', ['-p', zip, `out${i}.txt`], { encoding: 'utf8' }), `file ${i}\n`);
    }
    assert.deepEqual(page.errors, []);
    await page.close();
  });

  test('lines printed without end: the page answers, shows whole lines, and End stops the program',
       async () => {
    const page = await flood();
    await press(page, 'P');
    // Without a second's bound on each answer: the page's memory grows with the output
    // it keeps for download, and its collections may take longer on a loaded machine.
    await page.waitForFunction(() => /^[1-9][0-9]* earlier/.test(document.getElementById('earlier-count')
      .textContent));
    await paints(page, 10);
    await endsOnEnd(page, 'The page stopped the program: it did not end within a second of the close request.');
    const shown = await lastLines(page);
    assert.ok(shown.length <= 2001, `${shown.length - 1} lines shown`);
    const first = Number(shown[0].split(' ')[1]);
    assert.deepEqual(shown.slice(0, -1), shown.slice(0, -1).map((_, i) => `line ${first + i}`),
                     'whole lines, in order');
    // The download: the output from its first line, whole lines in order, at most 32 MiB
    // of it, and then, when more was printed, one line saying how much was not kept.
    const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download-output')]);
    const all = readFileSync(await download.path(), 'utf8').split('\n');
    assert.equal(all.pop(), '', 'the download ends with a new line');
    const note = /^\[[1-9][0-9]* more lines? not kept: the page keeps the first 32 MiB of the output\]$/;
    if (note.test(all[all.length - 1])) all.pop();
    const wrong = all.findIndex((l, i) => l !== `line ${i}`);
    assert.equal(wrong, -1, `the downloaded line ${wrong}: ${all[wrong]}`);
    assert.ok(all.join('\n').length <= 32 << 20, `${all.length} lines downloaded`);
    assert.deepEqual(page.errors, []);
    await page.close();
  });
});

// ---------------------------------------------------------------------------
// Hidden pages
// ---------------------------------------------------------------------------

// Headless chromium shows every page; the page is told it is hidden as a browser tells
// it when its tab is in the background: document.hidden and a visibilitychange event.
const hideable = (page) => page.addInitScript(() => {
  let hidden = false;
  Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
  Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                       get: () => (hidden ? 'hidden' : 'visible') });
  window.setHidden = (h) => {
    hidden = h;
    document.dispatchEvent(new Event('visibilitychange'));
  };
});

describe('a hidden page', () => {
  // [page, what starts it, whether the ticks wait while it is hidden]
  const cases = [
    ['/site/spring.html?size=643x487', null, true],
    ['/test-site/busy_probe.html?size=640x480', 'd', false],
  ];
  for (const [path, letter, ticksWait] of cases) {
    const what = `${path}${letter ? ` after ${letter}` : ''}: draws nothing while hidden, goes on when shown`;
    test(what, async () => {
      const page = await open(server.origin + path, hideable);
      if (letter) await press(page, letter);
      await page.waitForFunction(() => Module.genv.frames > 5);
      await page.evaluate(() => window.setHidden(true));
      await page.waitForFunction(() => Module.genv.visible === false);  // the program knows
      const hidden = await page.evaluate(() => ({ frames: Module.genv.frames, ticks: Module.genv.ticks }));
      await paints(page, 30);
      const later = await page.evaluate(() => ({ frames: Module.genv.frames, ticks: Module.genv.ticks }));
      assert.equal(later.frames, hidden.frames, 'frames drawn while hidden');
      if (ticksWait) assert.equal(later.ticks, hidden.ticks, 'ticks while hidden');
      await page.evaluate(() => window.setHidden(false));
      await page.waitForFunction((f) => Module.genv.frames > f + 3, later.frames);
      const px = await screenPixels(page);
      assert.ok(px.rgb.some((v) => v !== 0), 'the screen shows the program\'s frame');
      assert.equal(await page.evaluate(() => Module.genv.ended), false);
      assert.deepEqual(page.errors, []);
      await page.close();
    });
  }
});

// ---------------------------------------------------------------------------
// The loader's messages
// ---------------------------------------------------------------------------

test('loading: the page shows the bytes that came; the loader\'s messages stay out of the program\'s output',
     { timeout: 60000 }, async () => {
  // Every file as text/plain but the page itself, the program's WebAssembly in two
  // halves a moment apart.
  const slow = createServer((req, res) => {
    const path = new URL(req.url, 'http://x').pathname;
    let body;
    try {
      body = readFileSync(join(webBuild, path));
    } catch {
      res.writeHead(404);
      res.end();
      return;
    }
    res.writeHead(200, { 'Content-Type': path.endsWith('.html') ? 'text/html' : 'text/plain',
                         'Content-Length': body.length });
    if (!path.endsWith('.wasm')) {
      res.end(body);
      return;
    }
    res.write(body.subarray(0, body.length >> 1));
    setTimeout(() => res.end(body.subarray(body.length >> 1)), 300);
  });
  await new Promise((ok) => slow.listen(0, '127.0.0.1', ok));
  try {
    const watch = (p) => p.addInitScript(() => {
      window.statuses = [];
      new MutationObserver(() => {
        const status = document.getElementById('status');  // none yet while the page is parsed
        if (status) window.statuses.push(status.textContent);
      }).observe(document, { subtree: true, childList: true, characterData: true });
    });
    const address = `http://127.0.0.1:${slow.address().port}/test-site/input_probe.html?step&size=320x200`;
    const page = await open(address, watch);
    await page.waitForFunction(() => Module.genv.waiting);
    const statuses = await page.evaluate(() => window.statuses);
    assert.ok(statuses.some((t) => /^Loading… [0-9.]+ MB of [0-9.]+ MB$/.test(t)),
              `the statuses: ${statuses}`);
    assert.equal(await page.textContent('#output'), 'screen 320 200\n', 'only what the program printed');
    assert.equal((await page.textContent('#status')).trim(), 'Running.');
    assert.deepEqual(page.errors, []);
    await page.close();
  } finally {
    slow.close();
  }
});

test('a browser without OffscreenCanvas: the page says why the program cannot run', { timeout: 60000 }, async () => {
  const page = await context.newPage();
  await page.addInitScript(() => { delete HTMLCanvasElement.prototype.transferControlToOffscreen; });
  await page.goto(`${server.origin}/test-site/input_probe.html`);
  await page.waitForFunction(() => window.Module && Module.genv && Module.genv.ended);
  assert.match(await page.textContent('#status'), /^This browser cannot run the program: .*OffscreenCanvas/);
  await page.close();
});
