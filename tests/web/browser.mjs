// browser.mjs - what the browser tests and the screenshot share: a static server for a
// directory on 127.0.0.1 (a free port), Debian's chromium, headless, in a fresh profile,
// and a page's screen as pixels.
import { mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join, normalize } from 'node:path';
import { chromium } from 'playwright-core';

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

// Starts chromium (CHROMIUM, or /usr/bin/chromium); resolves to a browser context whose
// close() also removes its profile. The sandbox is off only when running as root.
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
