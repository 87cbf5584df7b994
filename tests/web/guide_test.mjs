// guide_test.mjs - the guide's site (make web: build-web/site/guide/): each reference
// entry's page shows the first frame of the entry's picture (docs/reference/NAME.png,
// or the first frame of NAME.gif), and both guides' pages link every entry's page.
//
//   GENV_WEB_BUILD=build-web node --test tests/web/guide_test.mjs
//
// The page runs with ?step on the screen genv-run gives the pictures (1920x1080): what
// it shows once the example waits for its first event is its first frame; an example
// on the timer that shows nothing before its first tick gets that tick. Examples whose
// first frame comes from input (a key, the mouse) are listed in FIRST_FRAME_FROM_INPUT;
// their pages are opened and their start compared with a black screen.
//
// SPDX-License-Identifier: Zlib
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readdirSync, readFileSync } from 'node:fs';
import { join, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, screenPixels, serve } from './browser.mjs';
import { assertSamePixels } from './pictures.mjs';

const webBuild = resolve(process.env.GENV_WEB_BUILD || 'build-web');
const sourceDir = fileURLToPath(new URL('../..', import.meta.url));
const reference = join(sourceDir, 'docs/reference');
const names = readdirSync(reference).filter((f) => f.endsWith('.cpp')).map((f) => f.slice(0, -4)).sort();
const isGif = (name) => existsSync(join(reference, `${name}.txt`)) &&
  readFileSync(join(reference, `${name}.txt`), 'utf8').split('\n').includes('# picture: gif');
// Their first frame is drawn on a key or a mouse move of their script.
const FIRST_FRAME_FROM_INPUT = ['event', 'gin', 'keycode_to_utf8', 'showmouse'];

// A picture's first frame, through ImageMagick, as { width, height, rgb }.
function firstFrame(file) {
  const ppm = execFileSync('convert', [`${file}[0]`, '-depth', '8', 'ppm:-']);
  const head = /^P6\s+(\d+)\s+(\d+)\s+255\s/.exec(ppm.toString('latin1', 0, 40));
  assert.ok(head, `${file}: a picture`);
  return { width: Number(head[1]), height: Number(head[2]), rgb: ppm.subarray(head[0].length) };
}

let server, context;
before(async () => {
  server = await serve(webBuild);
  context = await launch({ width: 1400, height: 900 });
});
after(async () => {
  await context?.close();
  server?.close();
});

async function settled(page, ticks) {
  await page.waitForFunction((t) => Module.genv.waiting && Module.genv.ticks === t, ticks);
}

describe('the guide\'s pages', { timeout: 300000 }, () => {
  test('both guides link every entry\'s page, and every page is there', () => {
    for (const guide of ['guide.html', 'guide-hu.html']) {
      const html = readFileSync(join(webBuild, 'site/guide', guide), 'utf8');
      const runs = [...html.matchAll(/<a class="run" href="run\/([A-Za-z0-9_-]+)\.html">/g)].map((m) => m[1]);
      assert.deepEqual(runs.sort(), names, `${guide}: one Run link per entry`);
      assert.match(html, /<meta name="viewport"/, `${guide}: the viewport rule`);
    }
    for (const name of names) assert.ok(existsSync(join(webBuild, 'site/guide/run', `${name}.html`)), name);
  });

  for (const name of names) {
    test(`${name}: the page's first frame is the picture's`, async () => {
      const page = await context.newPage();
      const errors = [];
      page.on('pageerror', (e) => errors.push(e.message));
      try {
        await page.goto(`${server.origin}/site/guide/run/${name}.html?step&size=1920x1080`);
        await page.waitForFunction(() => window.Module && Module.genv && Module.genv.frames !== undefined);
        await settled(page, 0);
        let ticks = 0;
        if (await page.evaluate(() => Module.genv.frames) === 0 && !FIRST_FRAME_FROM_INPUT.includes(name)) {
          await page.evaluate(() => Module.genv.step(1));
          await settled(page, ++ticks);
        }
        const shown = await screenPixels(page);
        const picture = firstFrame(join(reference, `${name}.${isGif(name) ? 'gif' : 'png'}`));
        if (FIRST_FRAME_FROM_INPUT.includes(name)) {
          assert.equal(await page.evaluate(() => Module.genv.frames), 0,
                       `${name}: nothing shown before input`);
          assert.ok(shown.rgb.every((v) => v === 0), `${name}: black before its first frame`);
          assert.deepEqual([shown.width, shown.height], [picture.width, picture.height], `${name}: size`);
        } else {
          assertSamePixels(shown, picture, name, `docs/reference/${name}`);
        }
        assert.deepEqual(errors, []);
      } finally {
        await page.close();
      }
    });
  }
});
