// browser.mjs - what the browser tests and the screenshot share: a static server for a
// directory on 127.0.0.1 (a free port), Debian's chromium, headless, in a fresh profile,
// whose pages say, when a wait for them times out, what it waited for and what the page
// showed, and a page's screen as pixels.
//
// SPDX-License-Identifier: Zlib
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { test as nodeTest } from 'node:test';
import { chromium } from 'playwright-core';

// node:test's test(), with a time limit of its own for each test (two minutes unless
// its options say): a suite's tests are not given one limit together, which a loaded
// machine would use up, and a test that hangs still ends.
export function test(name, options, fn) {
  if (typeof options === 'function') return nodeTest(name, { timeout: 120000 }, options);
  return nodeTest(name, { timeout: 120000, ...options }, fn);
}

const types = { '.html': 'text/html; charset=utf-8', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png' };

// Serves `root`; resolves to { origin, close }.
export async function serve(root) {
  const server = createServer((req, res) => {
    const file = join(root, normalize(decodeURIComponent(new URL(req.url, 'http://x').pathname)));
    try {
      const body = readFileSync(file);
      res.writeHead(200, { 'Content-Type': types[extname(file)] || 'application/octet-stream' });
      res.end(body);
    } catch {
      res.writeHead(404);
      res.end();
    }
  });
  await new Promise((ok) => server.listen(0, '127.0.0.1', ok));
  return { origin: `http://127.0.0.1:${server.address().port}`, close: () => server.close() };
}

// What a page shows, for a failure's message: the program's state as Module.genv has it,
// the status, the note and the output's last line; or the page's own text.
function pageState() {
  const text = (id) => document.getElementById(id)?.textContent.trim().slice(-200);
  if (!window.Module || !Module.genv) {
    return JSON.stringify({ url: location.href, status: text('status') ?? '' });
  }
  const g = Module.genv, state = {};
  for (const k of ['waiting', 'ticks', 'inputs', 'frames', 'unpainted', 'presenter', 'visible', 'ended',
                   'exitStatus']) state[k] = g[k];
  const out = text('output') || '';
  return JSON.stringify({ url: location.href, genv: state, status: text('status'), note: text('note'),
                          output: out.slice(out.lastIndexOf('\n') + 1),
                          fullscreen: !!document.fullscreenElement });
}

// Makes a page's waitForFunction say, when it times out, what it waited for (the
// function's text and its argument) and what the page showed then.
function explainWaits(page) {
  if (page.explainsWaits) return page;
  page.explainsWaits = true;
  const wait = page.waitForFunction.bind(page);
  page.waitForFunction = async (fn, arg, options) => {
    try {
      return await wait(fn, arg, options);
    } catch (e) {
      if (e.name !== 'TimeoutError') throw e;
      const saw = await page.evaluate(pageState).catch((f) => `(it did not answer: ${f.message})`);
      const given = arg === undefined || arg === null ? '' : ` with ${JSON.stringify(arg)}`;
      e.message += `\n  waited for: ${String(fn)}${given}\n  the page: ${saw}`;
      throw e;
    }
  };
  return page;
}

// Starts chromium (CHROMIUM, or /usr/bin/chromium); resolves to a browser context whose
// close() also removes its profile, and whose pages explain their waits that time out.
// The sandbox is off only when running as root.
// `device` may add playwright's context options of a device (deviceScaleFactor,
// isMobile, hasTouch).
export async function launch(viewport, device = {}) {
  const profile = mkdtempSync(join(tmpdir(), 'genv-chromium-'));
  const context = await chromium.launchPersistentContext(profile, {
    executablePath: process.env.CHROMIUM || '/usr/bin/chromium',
    headless: true,
    chromiumSandbox: process.getuid() !== 0,
    viewport,
    ...device,
    // This machine's network is closed: nothing may try to reach out.
    args: ['--headless', '--disable-gpu', '--disable-quic', '--no-first-run',
           '--disable-background-networking', '--disable-component-update', '--disable-sync',
           '--disable-dev-shm-usage'],  // containers often have a small /dev/shm
  });
  context.on('page', explainWaits);
  const newPage = context.newPage.bind(context);
  context.newPage = async (...args) => explainWaits(await newPage(...args));
  const close = context.close.bind(context);
  context.close = async () => {
    await close();
    rmSync(profile, { recursive: true, force: true });
  };
  return context;
}

// The page's screen: its canvas at its own size as { width, height, rgb } (3 bytes per
// pixel, rows top down), as the program's worker has drawn it (Module.genv.pixels()),
// copied through a 2D canvas so that it reads the same however the page draws (WebGL
// or 2D) and scales it.
export async function screenPixels(page) {
  const { width, height, data } = await page.evaluate(async () => {
    const screen = await Module.genv.pixels(), copy = document.createElement('canvas');
    copy.width = screen.width;
    copy.height = screen.height;
    const g = copy.getContext('2d');
    g.drawImage(screen, 0, 0);
    const rgba = g.getImageData(0, 0, copy.width, copy.height).data;
    let s = '';
    for (let i = 0; i < rgba.length; i += 4) s += String.fromCharCode(rgba[i], rgba[i + 1], rgba[i + 2]);
    return { width: copy.width, height: copy.height, data: btoa(s) };
  });
  return { width, height, rgb: Buffer.from(data, 'base64') };
}
