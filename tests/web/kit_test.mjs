// kit_test.mjs - the web kit as a learner uses it: installed from the web build tree
// into a prefix of its own, it makes a program written outside genv's tree (kit/, copied
// to a scratch folder) a page, once with genv-web and once through CMake
// (find_package(genv), genv_web_page). Each page, in headless chromium, must show the
// screen the same program shows on the desktop pixel for pixel, with its packed picture
// and font; genv-web's wrong uses must fail with a clear message.
//
//     GENV_WEB_BUILD=build-web NATIVE_BUILD=build WITH_XVFB=scripts/with-xvfb \
//     node --test tests/web/kit_test.mjs
//
// SPDX-License-Identifier: Zlib
import { after, before, describe } from 'node:test';
import { test } from './browser.mjs';
import assert from 'node:assert/strict';
import { execFileSync, spawnSync } from 'node:child_process';
import { cpSync, existsSync, mkdirSync, mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { launch, screenPixels, serve } from './browser.mjs';
import { assertSamePixels, readBmp } from './pictures.mjs';

const env = (name, fallback) => process.env[name] || fallback;
const webBuild = resolve(env('GENV_WEB_BUILD', 'build-web'));
const kitProbe = join(resolve(env('NATIVE_BUILD', 'build')), 'tests/kit_probe');
const withXvfb = resolve(env('WITH_XVFB', 'scripts/with-xvfb'));
const cmake = env('CMAKE', 'cmake');
const sourceDir = fileURLToPath(new URL('../..', import.meta.url));
// The kit program's own title, from its banner (UTF-8, with Hungarian letters).
const ownTitle = 'a learner\'s own program: a picture, boxes and words (kép, dobozok és szavak)';

// The builds run as a learner's would: without the NODE_PATH that genv's Makefile sets.
const learnerEnv = { ...process.env };
delete learnerEnv.NODE_PATH;

let scratch, kit, program, server, context;

// Runs a command in the program's folder; fails with its output when it fails.
function run(command, args, options = {}) {
  const r = spawnSync(command, args, { cwd: program, env: learnerEnv, encoding: 'utf8', ...options });
  assert.equal(r.status, 0, `${command} ${args.join(' ')} failed:\n${r.stdout}${r.stderr}`);
  return r.stdout;
}

// A 24-bit bottom-up BMP file of the picture { width, height, rgb }.
function bmpFile(px) {
  const stride = (3 * px.width + 3) & ~3;
  const b = Buffer.alloc(54 + stride * px.height);
  b.write('BM', 0, 'latin1');
  b.writeUInt32LE(b.length, 2);
  b.writeUInt32LE(54, 10);
  b.writeUInt32LE(40, 14);
  b.writeInt32LE(px.width, 18);
  b.writeInt32LE(px.height, 22);
  b.writeUInt16LE(1, 26);
  b.writeUInt16LE(24, 28);
  for (let y = 0; y < px.height; y++) {
    for (let x = 0; x < px.width; x++) {
      const at = 54 + (px.height - 1 - y) * stride + 3 * x, i = 3 * (y * px.width + x);
      [b[at], b[at + 1], b[at + 2]] = [px.rgb[i + 2], px.rgb[i + 1], px.rgb[i]];
    }
  }
  return b;
}

before(async () => {
  scratch = mkdtempSync(join(tmpdir(), 'genv-kit-test-'));
  kit = join(scratch, 'kit');
  program = join(scratch, 'program');
  cpSync(join(sourceDir, 'tests/web/kit'), program, { recursive: true });
  // The picture the program loads: 13 x 7 (rows of 39 bytes, padded), no two pixels alike.
  const tile = { width: 13, height: 7, rgb: Buffer.alloc(3 * 13 * 7) };
  for (let i = 0; i < 13 * 7; i++) tile.rgb.set([(i * 29) % 256, 255 - i, (i * 7 + 100) % 256], 3 * i);
  mkdirSync(join(program, 'pictures'));
  writeFileSync(join(program, 'pictures/tile.bmp'), bmpFile(tile));
  mkdirSync(join(scratch, 'art'));
  writeFileSync(join(scratch, 'art/tile-13x7.bmp'), bmpFile(tile));
  execFileSync(cmake, ['--install', webBuild, '--prefix', kit], { stdio: 'pipe' });
  server = await serve(scratch);
  context = await launch({ width: 800, height: 600 });
});

after(async () => {
  await context?.close();
  server?.close();
  if (scratch) rmSync(scratch, { recursive: true, force: true });
});

describe('the installed web kit', () => {
  let desktop, desktopOutput;
  before(() => {
    const shot = join(scratch, 'desktop.bmp');
    desktopOutput = execFileSync(withXvfb, ['320x240', kitProbe, '--once', shot], { cwd: program, encoding: 'utf8' });
    desktop = readBmp(shot);
  });

  test('has the library, the header, the page\'s files, the CMake package, genv-web and the license', () => {
    for (const file of ['bin/genv-web', 'include/genv/graphics.hpp', 'lib/wasm32-emscripten/libgenv.a',
                        'share/genv/licenses/genv.txt',
                        'lib/wasm32-emscripten/cmake/genv/genvConfig.cmake',
                        'lib/wasm32-emscripten/cmake/genv/genvConfigVersion.cmake']) {
      assert.ok(existsSync(join(kit, file)), `the kit has ${file}`);
    }
    // Every file of web/ but its CMakeLists.txt, also those added later.
    const assets = readdirSync(join(sourceDir, 'web'), { recursive: true }).filter((f) => f !== 'CMakeLists.txt');
    for (const f of assets) assert.ok(existsSync(join(kit, 'share/genv/web', f)), `the kit has web/${f}`);
    assert.ok(assets.includes('page.html.in'), 'the page\'s template');
    const archive = readFileSync(join(kit, 'lib/wasm32-emscripten/libgenv.a'));
    assert.equal(archive.toString('latin1', 0, 8), '!<arch>\n', 'libgenv.a is an archive');
    assert.ok(archive.includes(Buffer.from('\0asm')), 'libgenv.a holds WebAssembly');
  });

  // Opens the page, checks what the program printed, its title and its screen against
  // the desktop's, and ends the program with Esc.
  async function showsTheDesktopScreen(path, title) {
    const page = await context.newPage();
    const errors = [];
    page.on('pageerror', (e) => errors.push(e.message));
    await page.goto(path.startsWith('file:') ? path : server.origin + path);
    await page.waitForFunction(() => window.Module && Module.genv && Module.genv.waiting && Module.genv.frames === 1);
    assert.equal((await page.textContent('#output')).trim(), desktopOutput.trim(), 'what the program printed');
    assert.match(desktopOutput, /^picture 1 13x7 font 1$/m, 'the desktop program read its picture and its font');
    assert.ok((await page.textContent('body')).includes(title), `the page shows the title "${title}"`);
    const links = await page.$$eval('header a', (as) => as.map((a) => a.href));
    assert.deepEqual(links, [], 'the header links no index');
    assertSamePixels(await screenPixels(page), desktop, path, 'desktop');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Module.genv.ended);
    assert.equal(await page.evaluate(() => Module.genv.exitStatus), 0);
    assert.deepEqual(errors, []);
    await page.close();
  }

  test('genv-web makes a page of two sources, a packed picture and a font: the desktop\'s screen',
       { timeout: 300000 }, async () => {
    const title = 'a <learner\'s> page & more';
    // The picture from elsewhere, packed under the name the program opens.
    const said = run(join(kit, 'bin/genv-web'), ['main.cpp', 'more.cpp', '--file', '../art/tile-13x7.bmp@pictures/tile.bmp',
                                                 '--title', title, '--name', 'kit', '--served',
                                                 '-o', '../genv-web-page']);
    assert.match(said, /made \.\.\/genv-web-page\/index\.html/);
    const made = readdirSync(join(scratch, 'genv-web-page')).sort();
    for (const f of ['index.html', 'kit.js', 'kit.wasm', 'genv-page.js', 'genv-page.css']) {
      assert.ok(made.includes(f), `the page's folder has ${f}: ${made}`);
    }
    assert.ok(!made.some((f) => f.endsWith('.in') || f === 'CMakeLists.txt'), `only the page's files: ${made}`);
    await showsTheDesktopScreen('/genv-web-page/index.html', title);
  });

  test('find_package(genv) and genv_web_page make the page: the desktop\'s screen, the program\'s title',
       { timeout: 300000 }, async () => {
    const build = join(scratch, 'cmake-build');
    run('emcmake', [cmake, '-S', '.', '-B', build, `-DCMAKE_PREFIX_PATH=${kit}`,
                    '-DCMAKE_FIND_ROOT_PATH_MODE_PACKAGE=BOTH', '-DCMAKE_BUILD_TYPE=Release']);
    run(cmake, ['--build', build]);
    await showsTheDesktopScreen('/cmake-build/site/kit_program.html', ownTitle);
    // SINGLE_FILE: one file, which works opened as a file.
    assert.deepEqual(readdirSync(join(build, 'one-file')), ['kit_program.html']);
    await showsTheDesktopScreen(pathToFileURL(join(build, 'one-file/kit_program.html')).href, ownTitle);
  });

  test('genv-web makes one file by default, which works opened as a file: screen, font, picture, ' +
       'saved file, source', { timeout: 300000 }, async () => {
    const said = run(join(kit, 'bin/genv-web'), ['main.cpp', 'more.cpp', '-o', '../one-file',
                                                 '--file', '../art/tile-13x7.bmp@pictures/tile.bmp']);
    assert.match(said, /made \.\.\/one-file\/index\.html, one file/);
    assert.deepEqual(readdirSync(join(scratch, 'one-file')), ['index.html']);
    const url = pathToFileURL(join(scratch, 'one-file/index.html')).href;
    await showsTheDesktopScreen(url, ownTitle);
    // Run again: the screen's file, saved on a key, is offered; the source link shows the source.
    const page = await context.newPage();
    await page.goto(url);
    await page.waitForFunction(() => window.Module && Module.genv && Module.genv.waiting &&
                                     Module.genv.frames === 1);
    await page.keyboard.press('s');
    await page.waitForFunction(() => /saved 1/.test(document.getElementById('output').textContent));
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => Module.genv.ended);
    assert.equal(await page.textContent('#files a'), 'Download screen.bmp');
    const fetched = (selector) => page.evaluate(async (selector) => {
      const data = new Uint8Array(await (await fetch(document.querySelector(selector).href)).arrayBuffer());
      let text = '';
      for (const b of data) text += String.fromCharCode(b);
      return btoa(text);
    }, selector);
    const saved = join(scratch, 'one-file-screen.bmp');
    writeFileSync(saved, Buffer.from(await fetched('#files a'), 'base64'));
    assertSamePixels(readBmp(saved), desktop, 'the saved screen', 'desktop');
    const links = await page.$$eval('#source a', (as) => as.map((a) => [a.textContent, a.href]));
    assert.deepEqual(links.map(([name]) => name), ['main.cpp', 'more.cpp']);
    const source = Buffer.from(await fetched('#source a'), 'base64').toString('utf8');
    assert.equal(source, readFileSync(join(program, 'main.cpp'), 'utf8'));
    await page.close();
  });

  test('a served page opened as a file says what happened and what to do', { timeout: 300000 }, async () => {
    const page = await context.newPage();
    await page.goto(pathToFileURL(join(scratch, 'genv-web-page/index.html')).href);
    await page.waitForFunction(() => Module.genv.ended);
    const status = await page.textContent('#status');
    assert.match(status, /opened as a file/);
    assert.match(status, /kit\.js and kit\.wasm/);
    assert.match(status, /python3 -m http\.server/);
    assert.match(status, /as one file/);
    await page.close();
  });

  test('genv-web\'s wrong uses fail with a clear message and make no page', () => {
    writeFileSync(join(program, 'broken.cpp'), '#include "graphics.hpp"\nint main() { genv::gout << no_such_thing; }\n');
    // [what, arguments, more environment, exit status, what it says]
    const cases = [
      ['no sources', ['-o', 'out'], {}, 2, /no source file/],
      ['no page folder', ['main.cpp'], {}, 2, /-o OUT/],
      ['an unknown option', ['main.cpp', '-o', 'out', '--colour'], {}, 2, /unknown option --colour/],
      ['a missing source', ['main.cpp', 'gone.cpp', '-o', 'out'], {}, 1, /gone\.cpp: no such source file/],
      ['a missing data file', ['main.cpp', '--file', 'pictures/gone.bmp', '-o', 'out'], {}, 1, /pictures\/gone\.bmp: no such file/],
      ['no compiler', ['main.cpp', '-o', 'out'], { EMXX: 'no-such-em++' }, 1, /no-such-em\+\+, Emscripten's C\+\+ compiler, was not found/],
      ['a compile error', ['broken.cpp', '-o', 'out'], {}, 1, /broken\.cpp:2:\d+: error: .*no_such_thing[\s\S]*the page was not made/],
    ];
    for (const [what, args, more, status, message] of cases) {
      const r = spawnSync(join(kit, 'bin/genv-web'), args, { cwd: program, env: { ...learnerEnv, ...more }, encoding: 'utf8' });
      assert.equal(r.status, status, `${what}: exit status\n${r.stderr}`);
      assert.match(r.stderr, message, `${what}: the message`);
      assert.doesNotMatch(r.stderr, /failed \(returned|emscripten_temp/, `${what}: no compiler command line`);
      assert.ok(!existsSync(join(program, 'out')), `${what}: no page folder`);
    }
    const help = spawnSync(join(kit, 'bin/genv-web'), ['--help'], { encoding: 'utf8' });
    assert.equal(help.status, 0);
    assert.match(help.stdout, /^Usage: genv-web SOURCE\.cpp/);
  });
});
