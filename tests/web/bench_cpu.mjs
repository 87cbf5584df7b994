// bench_cpu.mjs - the whole browser's processor time while the demo's page runs: Debian's
// chromium, headless, shows spring.html?size=WIDTHxHEIGHT; after it has settled, the user
// plus system time of all of the browser's processes (the browser, its renderer, its GPU
// process...) over some seconds of running is read from /proc.
//
//     node tests/web/bench_cpu.mjs BUILD-WEB [SECONDS [WIDTHxHEIGHT [webgl|2d]]]
//
// Prints one line: `<cpu ms per s> <percent of a core> <frames per s> <how frames are shown>`.
// The last argument makes the page show frames one way (default: the page's own choice).
import { readdirSync, readFileSync } from 'node:fs';
import { resolve } from 'node:path';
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
const server = await serve(resolve(root));
const context = await launch({ width: width + 40, height: height + 200 });
try {
  const page = await context.newPage();
  if (present) {
    await page.addInitScript((kind) => {
      let module;
      Object.defineProperty(window, 'Module', {
        configurable: true,
        get: () => module,
        set: (m) => { module = m; m.genvPresent = kind; },
      });
    }, present);
  }
  await page.goto(`${server.origin}/site/spring.html?size=${size}`);
  await page.waitForFunction(() => window.Module && Module.genv && Module.genv.frames > 0);
  await page.waitForTimeout(settle);
  const frames0 = await page.evaluate(() => Module.genv.frames);
  const t0 = performance.now(), c0 = browserTicks();
  await page.waitForTimeout(Number(seconds) * 1000);
  const c1 = browserTicks(), t1 = performance.now();
  const state = await page.evaluate(() => ({ frames: Module.genv.frames, presenter: Module.genv.presenter }));
  const msPerSecond = ((c1 - c0) * 1000 / clockTicks) / ((t1 - t0) / 1000);
  console.log(`${msPerSecond.toFixed(0)} ${(msPerSecond / 10).toFixed(1)} ` +
              `${((state.frames - frames0) / ((t1 - t0) / 1000)).toFixed(1)} ${state.presenter}`);
} finally {
  await context.close();
  server.close();
}
