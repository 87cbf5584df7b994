// screenshot.mjs - the picture of the demo in the browser in docs/web.md: the page at the
// default screen size after 150 ticks with some damping, taken from headless chromium.
//
//     node tests/web/screenshot.mjs [BUILD-WEB [OUT.png]]     (after make web)
//
// SPDX-License-Identifier: Zlib
import { resolve } from 'node:path';
import { launch, serve } from './browser.mjs';

const root = resolve(process.argv[2] || 'build-web');
const out = resolve(process.argv[3] || 'docs/web-screenshot.png');
const server = await serve(root);
const context = await launch({ width: 1320, height: 900 });  // room for the screen 1:1 and the controls
try {
  const page = await context.newPage();
  await page.goto(server.origin + '/site/spring.html?step&size=1280x720');
  await page.waitForFunction(() => window.Module && Module.genv && Module.genv.waiting);
  await page.keyboard.press('w');
  await page.keyboard.press('w');
  await page.evaluate(() => Module.genv.step(150));
  await page.waitForFunction(() => Module.genv.waiting && Module.genv.ticks === 150);
  await page.screenshot({ path: out });
  console.log(out);
} finally {
  await context.close();
  server.close();
}
