// bench_cpu.mjs - the whole browser's processor time while the demo's page runs, beside
// the same for a bare page (bare_page.html: the same 450 x 870 rectangle put into a
// 1920 x 1080 canvas 25 times a second) and for the demo's page while it is hidden (told
// so as a background tab is). Debian's chromium, headless; after each page has settled,
// the user plus system time of all of the browser's processes (the browser, its
// renderer, its GPU process...) over some seconds of running is read from /proc. Also
// what a frame costs inside the demo's page, as the page measures it.
//
//     node tests/web/bench_cpu.mjs BUILD-WEB [SECONDS [WIDTHxHEIGHT [webgl|2d]]]
//
// Prints five lines:
//   page <cpu ms per s> <percent of a core> <frames per s> <how frames are shown>
//   bare <cpu ms per s> <percent of a core> <frames per s>
//   light <cpu ms per s> <percent of a core> <frames per s>    (the lightest bare page: a
//          desynchronized 2D context, the canvas shown at the demo screen's size on its page)
//   hidden <cpu ms per s> <percent of a core> <frames per s>
//   frame <draw ms> <compare ms> <copy ms> <show ms>      (each per frame, on average)
// The last argument makes the page show frames one way (default: the page's own choice).
//
// SPDX-License-Identifier: Zlib
import { readdirSync, readFileSync } from 'node:fs';
import { dirname, resolve } from 'node:path';
import { fileURLToPath } from 'node:url';
import { launch, serve } from './browser.mjs';

const [root = 'build-web', seconds = '10', size = '1920x1080', present] = process.argv.slice(2);
const settle = 2000;

// utime + stime (clock ticks) of every process below this one: the browser's.
function browserTicks() {
  const stats = new Map();
  for (const pid of readdirSync('/proc').filter((p) => /^\d+$/.test(p))) {
    try {
      const f = readFileSync(`/proc/${pid}/stat`, 'utf8');
      const rest = f.slice(f.lastIndexOf(')') + 2).split(' ');
      stats.set(Number(pid), { ppid: Number(rest[1]), ticks: Number(rest[11]) + Number(rest[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const mine = new Set([process.pid]);
  let total = 0, grew = true;
  while (grew) {
    grew = false;
    for (const [pid, s] of stats) {
      if (!mine.has(pid) && mine.has(s.ppid)) {
        mine.add(pid);
        total += s.ticks;
        grew = true;
      }
    }
  }
  return total;
}

const clockTicks = 100;  // USER_HZ, as Linux reports /proc times
const [width, height] = size.split('x').map(Number);

// Runs `url` in a browser of its own; `frames()` (run in the page) counts its frames.
// Resolves to [ms per s, frames per s, what the page's `after()` gives at the end].
async function measure(url, { prepare, ready, frames, after }) {
  const context = await launch({ width: width + 40, height: height + 200 });
  try {
    const page = await context.newPage();
    if (prepare) await prepare(page);
    await page.goto(url);
    await page.waitForFunction(ready);
    await page.waitForTimeout(settle);
    const frames0 = await page.evaluate(frames);
    const t0 = performance.now(), c0 = browserTicks();
    await page.waitForTimeout(Number(seconds) * 1000);
    const c1 = browserTicks(), t1 = performance.now();
    const frames1 = await page.evaluate(frames);
    const s = (t1 - t0) / 1000;
    const more = after ? await page.evaluate(after) : null;
    return [((c1 - c0) * 1000 / clockTicks) / s, (frames1 - frames0) / s, more];
  } finally {
    await context.close();
  }
}

const server = await serve(resolve(root));
const bareServer = await serve(dirname(fileURLToPath(import.meta.url)));
try {
  const choose = (page) => page.addInitScript((kind) => {
    let module;
    Object.defineProperty(window, 'Module', {
      configurable: true,
      get: () => module,
      set: (m) => { module = m; if (kind) m.genvPresent = kind; },
    });
  }, present || null);
  const demo = {
    ready: () => window.Module && Module.genv && Module.genv.frames > 0,
    frames: () => Module.genv.frames,
    after: () => {
      const r = Module.canvas.getBoundingClientRect();
      return { presenter: Module.genv.presenter, cost: Module.genv.cost, shown: `${r.width}x${r.height}` };
    },
  };
  const url = `${server.origin}/site/spring.html?size=${size}`;
  const [pageMs, pageFps, state] = await measure(url, { ...demo, prepare: choose });
  const bare = { ready: () => window.frames_shown > 0, frames: () => window.frames_shown };
  const [bareMs, bareFps] = await measure(`${bareServer.origin}/bare_page.html`, bare);
  const [lightMs, lightFps] = await measure(`${bareServer.origin}/bare_page.html?light&shown=${state.shown}`,
                                            bare);
  // Hidden: the page is told so as a browser tells a background tab.
  const hide = async (page) => {
    await choose(page);
    await page.addInitScript(() => {
      let hidden = false;
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => hidden });
      Object.defineProperty(document, 'visibilityState', { configurable: true,
                                                           get: () => (hidden ? 'hidden' : 'visible') });
      const look = setInterval(() => {
        if (!window.Module || !Module.genv || Module.genv.frames === 0) return;
        clearInterval(look);
        hidden = true;
        document.dispatchEvent(new Event('visibilitychange'));
      }, 50);
    });
  };
  const [hiddenMs, hiddenFps] = await measure(url, { ...demo, prepare: hide });
  const line = (name, ms, fps, more = '') =>
    console.log(`${name} ${ms.toFixed(0)} ${(ms / 10).toFixed(1)} ${fps.toFixed(1)}${more}`);
  line('page', pageMs, pageFps, ` ${state.presenter}`);
  line('bare', bareMs, bareFps);
  line('light', lightMs, lightFps);
  line('hidden', hiddenMs, hiddenFps);
  const c = state.cost, per = (v) => (c.frames ? v / c.frames : 0).toFixed(2);
  console.log(`frame ${per(c.draw)} ${per(c.compare)} ${per(c.copy)} ${per(c.show)}`);
} finally {
  server.close();
  bareServer.close();
}
