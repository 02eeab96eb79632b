#!/usr/bin/env node
// The page in a real browser, in one engine (Chromium, Firefox or WebKit, by
// ./drivers.mjs) and one mode (JSPI, or the Worker mode forced; or neither,
// where the page must say what runs it). Every program's worked dialogue is
// typed as keys, and both the program's bytes and the terminal's buffer are
// compared with what the dialogue gives, byte for byte; then a malformed
// number, Ctrl-C while waiting, Backspace, Ctrl-D, Ctrl-Z Enter, and a 10 x 10
// matrix pasted into rowsort. A screenshot of each program's finished
// dialogue is kept.
//
// The page comes from web/serve.mjs, or with --server plain from a server
// that sends no headers of its own (python3 -m http.server), as a static
// host does: there the service worker gives the Worker mode its isolation,
// and once loaded the page must run with the server stopped.
//
//   node web/browser/test-page.mjs --site build-web/site --engine chromium|firefox|webkit
//        [--browser PATH] --mode jspi|worker|unsupported [--server own|plain] [--screenshots DIR]
import { mkdirSync, readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { defaultExecutable, launch } from "./drivers.mjs";
import { pause, poll, serve } from "./launch.mjs";

const { values: options } = parseArgs({
  options: {
    site: { type: "string" },
    engine: { type: "string", default: "chromium" },
    browser: { type: "string" },
    mode: { type: "string", default: "jspi" },
    server: { type: "string", default: "own" },
    python: { type: "string", default: "python3" },
    screenshots: { type: "string" },
  },
});
const here = dirname(fileURLToPath(import.meta.url));

// Each case: the program, what is typed (strings are typed, Enter between
// them; { key } presses a key, { paste } pastes), what the program writes, the
// screen it leaves (trailing blanks of each line dropped) and the exit code.
// The worked dialogues that give a screen come from the table the tests in
// every language read, each line of their input typed.
const dialogues = JSON.parse(readFileSync(join(here, "..", "..", "tests", "dialogues.json"), "utf8")).dialogues
  .filter((d) => d.screen)
  .map((d) => ({ name: d.program, keys: d.input.split("\r\n").slice(0, -1), output: d.output, screen: d.screen,
                 exit: d.exit }));

const matrix = Array.from({ length: 10 }, (_, i) =>
  Array.from({ length: 10 }, (_, j) => ((i * 37 + j * 53) % 101) - 50 + j / 4));
const sortedRows = matrix.map((row) => [...row].sort((a, b) => a - b)
  .map((v) => `${v.toFixed(2).padStart(6)} `).join(""));

const more = [
  {
    title: "a malformed number gives the report and its exit code",
    name: "primediv",
    keys: ["x"],
    output: "Runtime error 106 at 0000:000F.\r\n",
    screen: ["x", "Runtime error 106 at 0000:000F."],
    exit: 106,
    status: "primediv ended with exit code 106: a run-time error (a token that is not a valid number, or out of range).",
  },
  {
    title: "a malformed number in divisors gives its report on standard error and exit code 1",
    name: "divisors",
    keys: ["1,5"],
    output: "Bbedite chiclo\r\nException EInOutError in module divisors at 0000001B.\r\nInvalid numeric input.\r\n\r\n",
    screen: ["Bbedite chiclo", "1,5", "Exception EInOutError in module divisors at 0000001B.", "Invalid numeric input."],
    exit: 1,
  },
  {
    title: "Ctrl-C while waiting ends a 16-bit program with 255 after its output",
    name: "primediv",
    keys: ["13", { key: "Control+C" }],
    output: "Choslo prostoe!",
    screen: ["13", "Choslo prostoe!^C"],
    exit: 255,
    status: "primediv ended with exit code 255: interrupted from the keyboard (Ctrl-C).",
  },
  {
    title: "Ctrl-C at the first read, with a line typed ahead that is dropped",
    name: "primecheck",
    typedAhead: true,
    keys: [{ type: "12" }, { key: "Control+C" }],
    output: "",
    screen: ["12^C"],
    exit: 255,
  },
  {
    title: "Ctrl-C ends divisors as an uncaught interruption ends a program",
    name: "divisors",
    keys: [{ key: "Control+C" }],
    output: "Bbedite chiclo\r\n",
    screen: ["Bbedite chiclo", "^C"],
    exit: 130,
    status: "divisors ended with exit code 130: ended by the keyboard interruption (Ctrl-C), which it leaves to the system.",
  },
  {
    title: "Backspace edits the line before Enter sends it",
    name: "primecheck",
    keys: [{ type: "98" }, { key: "Backspace" }, "7"],
    output: "Prostoe!",
    screen: ["97", "Prostoe!"],
    exit: 0,
  },
  {
    title: "Ctrl-D on an empty line ends the input",
    name: "primecheck",
    keys: [{ key: "Control+D" }],
    output: "Prostoe!",
    screen: ["Prostoe!"],
    exit: 0,
  },
  {
    title: "Ctrl-Z then Enter ends the input",
    name: "primediv",
    keys: [{ key: "Control+Z" }, ""],
    output: "Choslo prostoe!",
    screen: ["^Z", "Choslo prostoe!"],
    exit: 0,
  },
  {
    title: "a 10 x 10 matrix pasted into rowsort arrives as typed",
    name: "rowsort",
    keys: [{ paste: `10 10\r${matrix.map((r) => r.join(" ")).join("\r")}\r` }, ""],
    output: `BBeDuTe N u M:\r\n${matrix.map((r, i) => r.map((_, j) => `a[${i + 1},${j + 1}]= `).join("")).join("")}` +
            `${sortedRows.map((r) => `${r}\r\n`).join("")}`,
    exit: 0,
  },
];

const failures = [];
let passed = 0;

const query = options.mode === "unsupported" ? "" : `?mode=${options.mode}`;
// The page at `url` (with `more` after the mode), once it is ready: where the
// service worker must first isolate it, after the page has loaded once more.
async function open(page, url, more = "") {
  await page.goto(`${url}${query}${more}`);
  await poll(page, () => window.consolePage !== undefined && document.documentElement.dataset.isolation !== "starting",
             (r) => r === true, 20);
}

async function runCase(page, c, screenshot) {
  await page.click(`#program-${c.name}`);
  await page.click("#run");
  await poll(page, () => window.consolePage.state.running, (r) => r === true);
  for (const k of c.keys) {
    // As a person does: each line or key once the program waits, with what
    // it wrote on the screen (a line typed ahead is in the cases of its own).
    if (!(k.type !== undefined && c.typedAhead)) {
      await poll(page, () => window.consolePage.waiting(), (w) => w === true);
    }
    if (typeof k === "string") {
      await page.type(k);
      await page.press("Enter");
    } else if (k.type !== undefined) {
      await page.type(k.type);
    } else if (k.key !== undefined) {
      await page.press(k.key);
    } else {
      await page.evaluate((text) => window.consolePage.terminal.paste(text), k.paste);
    }
    await pause(30);
  }
  let exit;
  try {
    exit = await poll(page, () => window.consolePage.state.exit, (e) => e !== null);
  } catch (e) {
    const seen = await page.evaluate(() => window.consolePage.screen());
    throw new Error(`${c.name} did not end; the screen: ${JSON.stringify(seen)}`);
  }
  const { output, screen, status } = await page.evaluate(async () => {
    await window.consolePage.settled();
    return {
      output: String.fromCharCode(...window.consolePage.state.output),
      screen: window.consolePage.screen(),
      status: document.getElementById("status").textContent,
    };
  });
  const problems = [];
  const expectedOutput = Buffer.from(c.output, "utf8").toString("latin1");
  if (output !== expectedOutput) {
    problems.push(`output\n  expected ${JSON.stringify(expectedOutput)}\n  found    ${JSON.stringify(output)}`);
  }
  if (c.screen && screen !== c.screen.join("\n")) {
    problems.push(`screen\n  expected ${JSON.stringify(c.screen.join("\n"))}\n  found    ${JSON.stringify(screen)}`);
  }
  if (exit !== c.exit) {
    problems.push(`exit code: expected ${c.exit}, found ${exit}`);
  }
  if (c.status && status !== c.status) {
    problems.push(`status\n  expected ${JSON.stringify(c.status)}\n  found    ${JSON.stringify(status)}`);
  }
  if (screenshot) {
    await page.screenshot(screenshot);
  }
  return problems;
}

const check = async (title, body) => {
  try {
    await body();
    passed++;
    console.log(`ok ${title}`);
  } catch (e) {
    failures.push(title);
    console.log(`FAILED ${title}\n  ${e.message}`);
  }
};
// JSON with the keys in order (a driver may hand an object's keys back in another).
const canonical = (v) => JSON.stringify(v, (_, x) =>
  (x !== null && typeof x === "object" && !Array.isArray(x) ? Object.fromEntries(Object.entries(x).sort()) : x));
const expectEqual = (what, expected, found) => {
  if (canonical(expected) !== canonical(found)) {
    throw new Error(`${what}\n  expected ${JSON.stringify(expected)}\n  found    ${JSON.stringify(found)}`);
  }
};

// The dialogues, the keyboard, the zoom; and from a plain server, offline.
async function runs(browser, page, url, stopServer) {
  const mode = await page.evaluate(() => window.consolePage.state.mode);
  if (mode !== options.mode) {
    const note = await page.evaluate(() => document.getElementById("unsupported").textContent);
    throw new Error(`the page runs in mode ${mode}, not ${options.mode} (its note: ${JSON.stringify(note)})`);
  }
  if (options.screenshots) {
    mkdirSync(options.screenshots, { recursive: true });
  }
  const cases = [...dialogues.map((d) => ({ ...d, title: `${d.name}: the worked dialogue` })), ...more];
  for (const [k, c] of cases.entries()) {
    const shot = options.screenshots && k < dialogues.length ? join(options.screenshots, `${c.name}.png`) : null;
    let problems;
    try {
      problems = await runCase(page, c, shot);
    } catch (e) {
      problems = [String(e.message ?? e)];
    }
    if (problems.length > 0) {
      await open(page, url);  // a fresh page for the next case
    }
    if (problems.length === 0) {
      passed++;
      console.log(`ok ${c.title}`);
    } else {
      failures.push(c.title);
      console.log(`FAILED ${c.title}\n  ${problems.join("\n  ")}`);
    }
  }
  const waiting = (p = page) => poll(p, () => window.consolePage.waiting(), (w) => w === true);
  const ended = (p = page) => poll(p, () => window.consolePage.state.exit, (e) => e !== null);

  await check("keyboard only: pick with the arrows, Run with Enter, then Run again", async () => {
    await open(page, url);
    await page.press("Tab");
    for (let k = 0; k < 3; k++) {
      await page.press("ArrowDown");
    }
    await page.press("Tab");
    expectEqual("the focus", "run", await page.evaluate(() => document.activeElement.id));
    await page.press("Enter");
    await waiting();
    await page.type("97");
    await page.press("Enter");
    expectEqual("the exit code", 0, await ended());
    expectEqual("the focus after the run", "again", await page.evaluate(() => document.activeElement.id));
    await page.press("Enter");
    await waiting();
    await page.type("91");
    await page.press("Enter");
    expectEqual("the exit code of the second run", 0, await ended());
    const screen = await page.evaluate(async () => {
      await window.consolePage.settled();
      return window.consolePage.screen();
    });
    expectEqual("the second run's screen", "91\nNe Prostoe!", screen);
  });

  if (stopServer !== null) {
    await check("loaded once, the page runs with its server stopped", async () => {
      await poll(page, () => navigator.serviceWorker.ready.then((r) => r.active !== null), (r) => r === true, 20);
      await stopServer();
      await open(page, url, "&offline#primecheck");
      await waiting();
      await page.type("91");
      await page.press("Enter");
      expectEqual("the exit code", 0, await ended());
      const seen = await page.evaluate(async () => {
        await window.consolePage.settled();
        return { screen: window.consolePage.screen(), mode: window.consolePage.state.mode };
      });
      expectEqual("the screen and mode offline", { screen: "91\nNe Prostoe!", mode: options.mode }, seen);
    });
    return;
  }

  // A 450-pixel window at a pixel ratio of 2 is a 900-pixel one at 200 %
  // zoom (WebKit's driver sets no ratio: its layout is the same at 1).
  await check("at 200 % zoom the page fits its width and the terminal's lines wrap within it", async () => {
    const zoomed = await browser.newPage({ width: 450, height: 800, scale: browser.engine === "webkit" ? 1 : 2 });
    await open(zoomed, url, "&zoomed#zigzag");  // a load of its own, where the window is the same
    await waiting(zoomed);
    await zoomed.press("Enter");
    expectEqual("the exit code", 0, await ended(zoomed));
    const fit = await zoomed.evaluate(async () => {
      await window.consolePage.settled();
      return {
        overflow: document.documentElement.scrollWidth > window.innerWidth,
        cols: window.consolePage.terminal.cols,
        screen: window.consolePage.screen(),
      };
    });
    if (options.screenshots) {
      await zoomed.screenshot(join(options.screenshots, "zoom-200.png"));
    }
    page.errors.push(...zoomed.errors);
    await zoomed.close();
    expectEqual("the page wider than the window", false, fit.overflow);
    if (!(fit.cols < 80 && fit.cols >= 36)) {
      throw new Error(`the terminal has ${fit.cols} columns at 200 %`);
    }
    expectEqual("zigzag's square", dialogues.find((d) => d.name === "zigzag").screen.join("\n"), fit.screen);
  });
}

// Neither JSPI nor SharedArrayBuffer: WebKit as it is started without
// JSC_useSharedArrayBuffer, the others with both taken away before the page runs.
async function unsupported(browser, page, url) {
  await check("a browser with neither JSPI nor SharedArrayBuffer is told which browsers work", async () => {
    if (browser.engine !== "webkit") {
      await page.addInitScript(() => {
        delete WebAssembly.Suspending;
        delete globalThis.SharedArrayBuffer;
      });
    }
    await open(page, url);
    const seen = await page.evaluate(() => ({
      mode: window.consolePage.state.mode,
      note: document.getElementById("unsupported").hidden ? "" : document.getElementById("unsupported").textContent,
      run: document.getElementById("run").disabled,
    }));
    if (seen.mode !== null || !/Chrome or Edge 137 or later/.test(seen.note) || !/Firefox, Safari/.test(seen.note) ||
        !seen.run) {
      throw new Error(`the page shows ${JSON.stringify(seen)}`);
    }
  });
}

const { server, url } = await serve(options.site, { plain: options.server === "plain", python: options.python });
let browser = null;
try {
  // WebKit offers SharedArrayBuffer in an isolated page only so; as Safari does.
  const env = options.mode === "unsupported" ? {} : { JSC_useSharedArrayBuffer: "1" };
  browser = await launch(options.engine, { executable: options.browser ?? defaultExecutable[options.engine], env });
  console.log(`${options.engine} (${browser.version}), mode ${options.mode}, server ${options.server}`);
  const page = await browser.newPage({ width: 900, height: 1000 });
  if (options.mode === "unsupported") {
    await unsupported(browser, page, url);
  } else {
    await open(page, url);
    const stopServer = options.server !== "plain" ? null : () => new Promise((resolve) => {
      server.once("exit", resolve);
      server.kill();
    });
    await runs(browser, page, url, stopServer);
  }
  if (page.errors.length > 0) {
    failures.push("no console errors");
    console.log(`FAILED the page's console had:\n  ${page.errors.join("\n  ")}`);
  }
} catch (e) {
  failures.push(String(e.message ?? e));
  console.log(`FAILED ${e.message ?? e}`);
} finally {
  await browser?.close();
  server.kill();
}
const what = `${options.engine} ${options.mode}${options.server === "plain" ? ", plain server" : ""}`;
if (failures.length === 0 && passed > 0) {
  console.log(`browser: all ${passed} cases passed (${what})`);
} else {
  console.log(`browser: ${failures.length} of ${passed + failures.length} cases failed (${what})`);
  process.exitCode = 1;
}
