#!/usr/bin/env node
// The web build's budgets, measured (a benchmark, not a test: it prints
// figures and asserts nothing). Run it pinned to two cores:
//
//   taskset -c 2,3 node web/bench.mjs --build build-web [--runs 10]
//
// - the size of each module, and gzipped;
// - page load to the first prompt on the screen (rowsort's, started from the
//   address), in headless Chromium, JSPI and Worker mode: median of --runs
//   fresh pages;
// - an answer on the screen after Enter (primecheck given 91), median of --runs;
// - a whole run under web/run-wasi.mjs (primediv given 12 and 5), beside Node
//   doing nothing, median of 2 x --runs interleaved.
import { execFileSync, spawn, spawnSync } from "node:child_process";
import { readdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";

const { values: options } = parseArgs({
  options: {
    build: { type: "string", default: "build-web" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    runs: { type: "string", default: "10" },
  },
});
const runs = Number(options.runs);
const here = dirname(fileURLToPath(import.meta.url));
const median = (xs) => {
  const s = [...xs].sort((a, b) => a - b);
  return s.length % 2 ? s[(s.length - 1) / 2] : (s[s.length / 2 - 1] + s[s.length / 2]) / 2;
};
const ms = (x) => `${x.toFixed(1)} ms`;

console.log("module sizes (bytes; gzip -9):");
const bin = join(options.build, "bin");
for (const f of readdirSync(bin).filter((n) => n.endsWith(".wasm")).sort()) {
  const b = readFileSync(join(bin, f));
  const gzipped = execFileSync("gzip", ["-9c"], { input: b }).length;
  console.log(`  ${f.padEnd(16)} ${String(b.length).padStart(6)} ${String(gzipped).padStart(6)}`);
}

const server = spawn(process.execPath, [join(here, "serve.mjs"), join(options.build, "site"), "0"],
                     { stdio: ["ignore", "pipe", "inherit"] });
const url = await new Promise((resolve) => server.stdout.once("data", (d) => resolve(String(d).trim())));
const browser = await chromium.launch({ executablePath: options.chromium, headless: true, args: ["--no-sandbox"] });
try {
  for (const mode of ["jspi", "worker"]) {
    const loads = [];
    const answers = [];
    for (let k = 0; k < runs; k++) {
      const page = await browser.newPage();
      await page.goto(`${url}?mode=${mode}#rowsort`);
      await page.waitForFunction(() => {
        const c = window.consolePage;
        return c !== undefined && c.state.shownAt !== null && c.waiting();
      });
      loads.push(await page.evaluate(() => window.consolePage.state.shownAt));
      await page.keyboard.press("Control+C");
      await page.waitForFunction(() => window.consolePage.state.exit !== null);
      await page.check("#program-primecheck");
      await page.click("#run");
      await page.waitForFunction(() => window.consolePage.waiting());
      await page.keyboard.type("91");
      await page.evaluate(() => { window.consolePage.state.shownAt = null; });
      await page.keyboard.press("Enter");
      await page.waitForFunction(() => window.consolePage.state.exit !== null &&
                                        window.consolePage.state.shownAt !== null);
      answers.push(await page.evaluate(() => window.consolePage.state.shownAt - window.consolePage.state.enterAt));
      await page.close();
    }
    console.log(`${mode}: page load to the first prompt on the screen, median of ${runs}: ${ms(median(loads))}` +
                ` (${ms(Math.min(...loads))} to ${ms(Math.max(...loads))})`);
    console.log(`${mode}: Enter to the answer on the screen, median of ${runs}: ${ms(median(answers))}` +
                ` (${ms(Math.min(...answers))} to ${ms(Math.max(...answers))})`);
  }
} finally {
  await browser.close();
  server.kill();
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
const module = join(bin, "primediv.wasm");
const wasi = [];
const bare = [];
for (let k = 0; k < 2 * runs; k++) {
  wasi.push(timeRun([join(here, "run-wasi.mjs"), module], "12\r\n5\r\n"));
  bare.push(timeRun(["-e", "0"], ""));
}
console.log(`run-wasi.mjs: a whole run of primediv, median of ${2 * runs}: ${ms(median(wasi))}` +
            ` (node -e 0: ${ms(median(bare))})`);
console.log(`node ${execFileSync(process.execPath, ["--version"]).toString().trim()}, chromium ${
  execFileSync(options.chromium, ["--version"], { stdio: ["ignore", "pipe", "ignore"] }).toString().trim()}`);
