#!/usr/bin/env node
// The web build's budgets, measured (a benchmark, not a test: it prints
// figures and asserts nothing). Run it pinned to two cores:
//
//   taskset -c 2,3 node web/bench.mjs --build build-web [--runs 10] [--engines chromium,firefox]
//
// - the size of each module, and packed as the site sends it (.br, .gz);
// - page load to the first prompt on the screen (rowsort's, started from the
//   address), from web/serve.mjs on loopback, in headless Chromium and
//   Firefox, each in the mode it takes by itself: cold (a new profile: no
//   cache, no service worker) and warm (the same profile again, once the
//   service worker is ready), interleaved with a floor page served the same
//   way (the same terminal, opened, one line written; the same server, packed
//   copies and service worker), and the bytes the server wrote for each load
//   (headers included) up to that prompt;
// - the same in Chromium on an emulated slow network (1.6 Mbit/s down, 150 ms
//   latency);
// - an answer on the screen after Enter (primecheck given 91);
// - a whole run under web/run-wasi.mjs (primediv given 12 and 5), beside Node
//   doing nothing, median of 2 x --runs interleaved.
// Each figure is a median of --runs, with the least and the most; each ratio
// of medians with the range a bootstrap gives it.
import { execFileSync, spawnSync } from "node:child_process";
import { copyFileSync, mkdirSync, mkdtempSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launch } from "./browser/drivers.mjs";
import { pause, poll } from "./browser/launch.mjs";
import { siteServer } from "./serve.mjs";

const { values: options } = parseArgs({
  options: {
    build: { type: "string", default: "build-web" },
    runs: { type: "string", default: "10" },
    engines: { type: "string", default: "chromium,firefox" },
    chromium: { type: "string" },
    firefox: { type: "string" },
  },
});
const runs = Number(options.runs);
const here = dirname(fileURLToPath(import.meta.url));
const site = join(options.build, "site");
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${x.toFixed(0)} ms`;
const kb = (x) => `${(x / 1000).toFixed(1)} KB`;
const spread = (xs, f) => `${f(median(xs))} (${f(Math.min(...xs))} to ${f(Math.max(...xs))})`;
// How far the ratio of two medians could move with other rounds: the middle
// 95 % of it over rounds drawn again from those measured (a bootstrap). Loads
// fall in groups (a warm one is fast or slow), so a median of few rounds
// jumps between them.
function ratioRange(p, f) {
  const again = (xs) => median(xs.map(() => xs[Math.floor(Math.random() * xs.length)]));
  const r = Array.from({ length: 2000 }, () => again(p) / again(f)).sort((a, b) => a - b);
  return `${r[50].toFixed(2)} to ${r[1949].toFixed(2)}`;
}

console.log("module sizes (bytes; as sent: .br, .gz):");
const bin = join(site, "bin");
const size = (f) => {
  try {
    return statSync(f).size;
  } catch {
    return NaN;
  }
};
for (const f of readdirSync(bin).filter((n) => n.endsWith(".wasm")).sort()) {
  const p = join(bin, f);
  console.log(`  ${f.padEnd(16)} ${String(size(p)).padStart(6)} ${String(size(`${p}.br`)).padStart(6)} ${
    String(size(`${p}.gz`)).padStart(6)}`);
}

// The floor: the site's terminal, opened, one line written, timed as the
// page times its prompt; served the same way: packed by the site's own last
// step, with the site's service worker started as the page starts it.
const floor = mkdtempSync(join(tmpdir(), "floor-page-"));
mkdirSync(join(floor, "xterm"));
for (const f of ["xterm/xterm.mjs", "xterm/xterm.css", "early.js"]) {
  copyFileSync(join(site, f), join(floor, f));
}
writeFileSync(join(floor, "index.html"), `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>floor</title>
<link rel="stylesheet" href="xterm/xterm.css">
<script src="early.js"></script><script type="module" src="floor.mjs"></script></head>
<body><div id="terminal"></div></body></html>
`);
writeFileSync(join(floor, "floor.mjs"), `import { Terminal } from "./xterm/xterm.mjs";
const terminal = new Terminal({ cols: 80, rows: 24, fontFamily: "ui-monospace, 'DejaVu Sans Mono', monospace", fontSize: 16 });
terminal.open(document.getElementById("terminal"));
window.floor = { shownAt: null };
terminal.write("BBeDuTe N u M:\\r\\n", () => requestAnimationFrame(() => { window.floor.shownAt = performance.now(); }));
`);
execFileSync(process.execPath, [join(here, "finish-site.mjs"), floor]);

// Both sites on loopback, each counting the bytes it writes.
async function served(folder) {
  const server = await siteServer(folder);
  const sockets = new Set();
  server.on("connection", (s) => sockets.add(s));
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  return {
    server,
    url: `http://127.0.0.1:${server.address().port}/`,
    written: () => [...sockets].reduce((n, s) => n + s.bytesWritten, 0),
  };
}
const sites = { page: await served(site), floor: await served(floor) };

// The value of `what` once it is there (not null, false or undefined).
const present = (v) => v !== null && v !== false && v !== undefined;
const waitFor = (page, what) => poll(page, what, present, 30);

const firstPrompt = {
  page: () => (window.consolePage?.waiting() && window.consolePage.state.shownAt) || null,
  floor: () => window.floor?.shownAt ?? null,
};

// One cold load and one warm one of `kind` in a new profile; on a slow
// network where `slow`.
async function visit(browser, kind, slow) {
  const page = await browser.newPage({ width: 900, height: 1000 });
  if (slow) {
    const cdp = await page.raw.context().newCDPSession(page.raw);
    await cdp.send("Network.enable");
    await cdp.send("Network.emulateNetworkConditions", {
      offline: false, latency: 150, downloadThroughput: 1.6e6 / 8, uploadThroughput: 0.75e6 / 8,
    });
  }
  const { url, written } = sites[kind];
  const address = kind === "page" ? `${url}#rowsort` : url;
  const result = {};
  for (const when of ["cold", "warm"]) {
    const before = written();
    await page.goto(address);
    const at = await waitFor(page, firstPrompt[kind]);
    result[when] = { at, bytes: written() - before, mode: kind === "page" ? await page.evaluate(() => window.consolePage.state.mode) : "" };
    if (when === "cold") {
      // A return visit comes once the service worker has kept the site.
      await waitFor(page, () => navigator.serviceWorker.ready.then((r) => r.active?.state === "activated"));
      await pause(200);
    }
    await page.goto("about:blank");
  }
  await page.close();
  return result;
}

async function answer(browser) {
  const page = await browser.newPage({ width: 900, height: 1000 });
  await page.goto(`${sites.page.url}#primecheck`);
  await waitFor(page, () => window.consolePage?.waiting());
  await page.type("91");
  await page.evaluate(() => { window.consolePage.state.shownAt = null; });
  await page.press("Enter");
  await waitFor(page, () => window.consolePage.state.exit !== null && window.consolePage.state.shownAt !== null);
  const took = await page.evaluate(() => window.consolePage.state.shownAt - window.consolePage.state.enterAt);
  await page.close();
  return took;
}

const report = [];
try {
  for (const engine of options.engines.split(",")) {
    const browser = await launch(engine, options[engine] ? { executable: options[engine] } : {});
    try {
      const networks = engine === "chromium" ? [false, true] : [false];
      for (const slow of networks) {
        const seen = { page: { cold: [], warm: [] }, floor: { cold: [], warm: [] } };
        let mode = "";
        for (let k = 0; k < runs; k++) {
          // Interleaved, the order turned each round.
          for (const kind of k % 2 ? ["floor", "page"] : ["page", "floor"]) {
            const r = await visit(browser, kind, slow);
            seen[kind].cold.push(r.cold);
            seen[kind].warm.push(r.warm);
            mode ||= r.cold.mode;
          }
        }
        const net = slow ? "slow network (1.6 Mbit/s, 150 ms)" : "loopback";
        for (const when of ["cold", "warm"]) {
          const p = seen.page[when].map((r) => r.at);
          const f = seen.floor[when].map((r) => r.at);
          const ratio = p.map((x, i) => x / f[i]);
          report.push(`${engine} (${browser.version}, ${mode}), ${net}, ${when}: first prompt ${spread(p, ms)}, ` +
                      `floor ${spread(f, ms)}, ratio of the medians ${(median(p) / median(f)).toFixed(2)} ` +
                      `(95 % ${ratioRange(p, f)}), ` +
                      `ratio in a pair ${spread(ratio, (x) => x.toFixed(2))}; bytes sent ` +
                      `${spread(seen.page[when].map((r) => r.bytes), kb)}, floor ${spread(seen.floor[when].map((r) => r.bytes), kb)}`);
          console.log(report.at(-1));
        }
      }
      const answers = [];
      for (let k = 0; k < runs; k++) {
        answers.push(await answer(browser));
      }
      report.push(`${engine}: Enter to the answer on the screen ${spread(answers, ms)}`);
      console.log(report.at(-1));
    } finally {
      await browser.close();
    }
  }
} finally {
  sites.page.server.close();
  sites.floor.server.close();
  rmSync(floor, { recursive: true });
}

// Whole runs, interleaved with Node doing nothing.
const timeRun = (args, input) => {
  const start = process.hrtime.bigint();
  const r = spawnSync(process.execPath, args, { input, stdio: ["pipe", "pipe", "inherit"] });
  const took = Number(process.hrtime.bigint() - start) / 1e6;
  if (r.status !== 0) {
    throw new Error(`${args.join(" ")} ended with ${r.status}`);
  }
  return took;
};
const module = join(options.build, "bin", "primediv.wasm");
const wasi = [];
const bare = [];
for (let k = 0; k < 2 * runs; k++) {
  wasi.push(timeRun([join(here, "run-wasi.mjs"), module], "12\r\n5\r\n"));
  bare.push(timeRun(["-e", "0"], ""));
}
console.log(`run-wasi.mjs: a whole run of primediv, median of ${2 * runs}: ${ms(median(wasi))}` +
            ` (node -e 0: ${ms(median(bare))})`);
console.log(`node ${process.version}`);

