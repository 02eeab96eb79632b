#!/usr/bin/env node
// The page in a real browser: Debian's Chromium driven by playwright-core
// (no browser download), in one mode (JSPI, or the Worker mode forced). Every
// program's worked dialogue is typed as keys, and both the program's bytes
// and the terminal's buffer are compared with what the dialogue gives, byte
// for byte; then a malformed number, Ctrl-C while waiting, Backspace, Ctrl-D,
// Ctrl-Z Enter, and a 10 x 10 matrix pasted into rowsort. A screenshot of each
// program's finished dialogue is kept.
//
//   node web/browser/test-page.mjs --site build-web/site --chromium /usr/bin/chromium
//        --mode jspi|worker --screenshots DIR
import { spawn } from "node:child_process";
import { mkdirSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { chromium } from "playwright-core";

const { values: options } = parseArgs({
  options: {
    site: { type: "string" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    mode: { type: "string", default: "jspi" },
    screenshots: { type: "string" },
  },
});
const here = dirname(fileURLToPath(import.meta.url));

// The page's server, on a free port; its URL.
function serve(site) {
  const server = spawn(process.execPath, [join(here, "..", "serve.mjs"), site, "0"],
                       { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    server.stdout.once("data", (d) => resolve({ server, url: String(d).trim() }));
    server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

const crlf = (lines) => lines.map((l) => `${l}\r\n`).join("");
const zigzag = [
  "   1   2   6   7  15  16  28  29  45", "   3   5   8  14  17  27  30  44  46",
  "   4   9  13  18  26  31  43  47  60", "  10  12  19  25  32  42  48  59  61",
  "  11  20  24  33  41  49  58  62  71", "  21  23  34  40  50  57  63  70  72",
  "  22  35  39  51  56  64  69  73  78", "  36  38  52  55  65  68  74  77  79",
  "  37  53  54  66  67  75  76  80  81",
];

// Each case: the program, what is typed (strings are typed, Enter between
// them; { key } presses a key, { paste } pastes), what the program writes, the
// screen it leaves (trailing blanks of each line dropped) and the exit code.
const dialogues = [
  {
    name: "rowsort",
    keys: ["1 4", "7.126", "1234.5", "-3.338", "0", ""],
    output: "BBeDuTe N u M:\r\na[1,1]= a[1,2]= a[1,3]= a[1,4]=  -3.34   0.00   7.13 1234.50 \r\n",
    screen: ["BBeDuTe N u M:", "1 4", "a[1,1]= 7.126", "a[1,2]= 1234.5", "a[1,3]= -3.338", "a[1,4]= 0",
             " -3.34   0.00   7.13 1234.50 "],
    exit: 0,
  },
  {
    name: "divisors",
    keys: ["12", "0"],
    output: "Bbedite chiclo\r\n1 2 3 4 6 12 ",
    screen: ["Bbedite chiclo", "12", "1 2 3 4 6 12 0"],
    exit: 0,
  },
  {
    name: "primediv",
    keys: ["12", "5"],
    output: "2 3 4 6  - deliteli chisla. Chislo ne prostoe!",
    screen: ["12", "2 3 4 6  - deliteli chisla. Chislo ne prostoe!5"],
    exit: 0,
  },
  { name: "primecheck", keys: ["91"], output: "Ne Prostoe!", screen: ["91", "Ne Prostoe!"], exit: 0 },
  {
    name: "zigzag",
    keys: [""],
    output: crlf(["", ...zigzag]),
    screen: ["", ...zigzag],
    exit: 0,
  },
  {
    name: "spiral",
    keys: [""],
    output: "\r\n   1   2   3\r\n   8   9   4\r\n   7   6   5",
    screen: ["", "   1   2   3", "   8   9   4", "   7   6   5"],
    exit: 0,
  },
  {
    name: "firstlast",
    keys: ["banana"],
    output: "Vvedite slovo\r\nposlednyaya  chashe\r\n",
    screen: ["Vvedite slovo", "banana", "poslednyaya  chashe"],
    exit: 0,
  },
];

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

async function poll(page, what, test, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(what);
    if (test(value)) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error(`timed out; last: ${JSON.stringify(value)}`);
    }
    await new Promise((r) => setTimeout(r, 20));
  }
}

async function runCase(page, c, screenshot) {
  await page.check(`#program-${c.name}`);
  await page.click("#run");
  await poll(page, () => window.consolePage.state.running, (r) => r === true);
  for (const k of c.keys) {
    // As a person does: each line or key once the program waits, with what
    // it wrote on the screen (a line typed ahead is in the cases of its own).
    if (!(k.type !== undefined && c.typedAhead)) {
      await poll(page, () => window.consolePage.waiting(), (w) => w === true);
    }
    if (typeof k === "string") {
      await page.keyboard.type(k);
      await page.keyboard.press("Enter");
    } else if (k.type !== undefined) {
      await page.keyboard.type(k.type);
    } else if (k.key !== undefined) {
      await page.keyboard.press(k.key);
    } else {
      await page.evaluate((text) => window.consolePage.terminal.paste(text), k.paste);
    }
    await new Promise((r) => setTimeout(r, 30));
  }
  let exit;
  try {
    exit = await poll(page, () => window.consolePage.state.exit, (e) => e !== null);
  } catch (e) {
    const seen = await page.evaluate(() => window.consolePage.screen());
    throw new Error(`${c.name} did not end; the screen: ${JSON.stringify(seen)}`);
  }
  const output = await page.evaluate(() => String.fromCharCode(...window.consolePage.state.output));
  const screen = await page.evaluate(async () => {
    await window.consolePage.settled();
    return window.consolePage.screen();
  });
  const status = await page.textContent("#status");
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
    await page.screenshot({ path: screenshot, fullPage: true });
  }
  return problems;
}

const { server, url } = await serve(options.site);
const browser = await chromium.launch({
  executablePath: options.chromium,
  headless: true,
  args: ["--no-sandbox"],
});
try {
  const page = await browser.newPage({ viewport: { width: 900, height: 1000 } });
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === "warning") {
      errors.push(`${m.type()}: ${m.text()}`);
    }
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.goto(`${url}?mode=${options.mode}`);
  const mode = await page.evaluate(() => window.consolePage.state.mode);
  if (mode !== options.mode) {
    throw new Error(`the page runs in mode ${mode}, not ${options.mode}`);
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
      await page.goto(`${url}?mode=${options.mode}`);  // a fresh page for the next case
    }
    if (problems.length === 0) {
      passed++;
      console.log(`ok ${c.title}`);
    } else {
      failures.push(c.title);
      console.log(`FAILED ${c.title}\n  ${problems.join("\n  ")}`);
    }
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
  const expectEqual = (what, expected, found) => {
    if (JSON.stringify(expected) !== JSON.stringify(found)) {
      throw new Error(`${what}\n  expected ${JSON.stringify(expected)}\n  found    ${JSON.stringify(found)}`);
    }
  };
  const waiting = () => poll(page, () => window.consolePage.waiting(), (w) => w === true);
  const ended = () => poll(page, () => window.consolePage.state.exit, (e) => e !== null);

  await check("keyboard only: pick with the arrows, Run with Enter, then Run again", async () => {
    await page.goto(`${url}?mode=${options.mode}`);
    await page.keyboard.press("Tab");
    for (let k = 0; k < 3; k++) {
      await page.keyboard.press("ArrowDown");
    }
    await page.keyboard.press("Tab");
    expectEqual("the focus", "run", await page.evaluate(() => document.activeElement.id));
    await page.keyboard.press("Enter");
    await waiting();
    await page.keyboard.type("97");
    await page.keyboard.press("Enter");
    expectEqual("the exit code", 0, await ended());
    expectEqual("the focus after the run", "again", await page.evaluate(() => document.activeElement.id));
    await page.keyboard.press("Enter");
    await waiting();
    await page.keyboard.type("91");
    await page.keyboard.press("Enter");
    expectEqual("the exit code of the second run", 0, await ended());
    const screen = await page.evaluate(async () => {
      await window.consolePage.settled();
      return window.consolePage.screen();
    });
    expectEqual("the second run's screen", "91\nNe Prostoe!", screen);
  });

  await check("at 200 % zoom the page fits its width and the terminal's lines wrap within it", async () => {
    const zoomed = await browser.newPage({ viewport: { width: 450, height: 800 }, deviceScaleFactor: 2 });
    zoomed.on("console", (m) => m.type() === "error" && errors.push(`error: ${m.text()}`));
    zoomed.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
    await zoomed.goto(`${url}?mode=${options.mode}#zigzag`);
    await poll(zoomed, () => window.consolePage.waiting(), (w) => w === true);
    await zoomed.keyboard.press("Enter");
    await poll(zoomed, () => window.consolePage.state.exit, (e) => e === 0);
    const fit = await zoomed.evaluate(async () => {
      await window.consolePage.settled();
      return {
        overflow: document.documentElement.scrollWidth > window.innerWidth,
        cols: window.consolePage.terminal.cols,
        screen: window.consolePage.screen(),
      };
    });
    if (options.screenshots) {
      await zoomed.screenshot({ path: join(options.screenshots, "zoom-200.png"), fullPage: true });
    }
    await zoomed.close();
    expectEqual("the page wider than the window", false, fit.overflow);
    if (!(fit.cols < 80 && fit.cols >= 36)) {
      throw new Error(`the terminal has ${fit.cols} columns at 200 %`);
    }
    expectEqual("zigzag's square", ["", ...zigzag].join("\n"), fit.screen);
  });

  await check("a browser with neither JSPI nor SharedArrayBuffer is told which browsers work", async () => {
    const bare = await browser.newPage();
    await bare.addInitScript(() => {
      delete WebAssembly.Suspending;
      delete globalThis.SharedArrayBuffer;
    });
    await bare.goto(url);
    const seen = await bare.evaluate(() => ({
      note: document.getElementById("unsupported").hidden ? "" : document.getElementById("unsupported").textContent,
      run: document.getElementById("run").disabled,
    }));
    await bare.close();
    if (!/Chrome or Edge 137 or later/.test(seen.note) || !/Firefox, Safari/.test(seen.note) || !seen.run) {
      throw new Error(`the page shows ${JSON.stringify(seen)}`);
    }
  });

  if (errors.length > 0) {
    failures.push("no console errors");
    console.log(`FAILED the page's console had:\n  ${errors.join("\n  ")}`);
  }
} finally {
  await browser.close();
  server.kill();
}
if (failures.length === 0 && passed > 0) {
  console.log(`browser: all ${passed} cases passed (${options.mode})`);
} else {
  console.log(`browser: ${failures.length} of ${passed + failures.length} cases failed (${options.mode})`);
  process.exitCode = 1;
}
