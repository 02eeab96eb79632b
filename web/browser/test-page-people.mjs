#!/usr/bin/env node
// The page as people use it, in Chromium (one mode: JSPI, or the Worker mode
// forced): Run again at once after a run, what the status line says, Stop
// and switching programs, standard error in its colour, the program's source
// with a failed statement marked, the terminal fitted to its room, touch
// (on-screen keys, a soft keyboard's composition, the visual viewport), and
// screen readers and the keyboard (the accessibility tree, Escape out of the
// terminal, axe-core in the page's three states).
//
//   node web/browser/test-page-people.mjs --site build-web/site --chromium /usr/bin/chromium
//        --mode jspi|worker [--only WORDS]
import { readFileSync } from "node:fs";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { parseArgs } from "node:util";
import { launch } from "./drivers.mjs";
import { poll, serve } from "./launch.mjs";

const { values: options } = parseArgs({
  options: {
    site: { type: "string" },
    chromium: { type: "string", default: "/usr/bin/chromium" },
    mode: { type: "string", default: "jspi" },
    only: { type: "string" },  // runs only the cases whose title has these words
  },
});
const here = dirname(fileURLToPath(import.meta.url));
const root = join(here, "..", "..");
const axe = readFileSync(join(here, "..", "node_modules", "axe-core", "axe.min.js"), "utf8");

const { server, url } = await serve(options.site);
const page0 = `${url}?mode=${options.mode}`;
// Playwright's own browser: the cases make contexts with touch and speak CDP.
const browser = (await launch("chromium", { executable: options.chromium })).raw;
const failures = [];
const errors = [];
let passed = 0;

const expectEqual = (what, expected, found) => {
  if (JSON.stringify(expected) !== JSON.stringify(found)) {
    throw new Error(`${what}\n  expected ${JSON.stringify(expected)}\n  found    ${JSON.stringify(found)}`);
  }
};
const expect = (what, holds, found) => {
  if (!holds) {
    throw new Error(`${what}; found ${JSON.stringify(found)}`);
  }
};

// A fresh page (its console's errors kept) at the page's address + `suffix`.
async function open(suffix = "", context = {}) {
  const c = await browser.newContext({ viewport: { width: 900, height: 1000 }, ...context });
  const page = await c.newPage();
  page.on("console", (m) => (m.type() === "error" || m.type() === "warning") && errors.push(`${m.type()}: ${m.text()}`));
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  await page.goto(`${page0}${suffix}`);
  return page;
}

const waiting = (page) => poll(page, () => window.consolePage.waiting(), (w) => w === true);
const ended = (page) => poll(page, () => window.consolePage.state.exit, (e) => e !== null);
const screen = (page) => page.evaluate(async () => {
  await window.consolePage.settled();
  return window.consolePage.screen();
});
const output = (page) => page.evaluate(() => String.fromCharCode(...window.consolePage.state.output));
const status = (page) => page.textContent("#status");
async function runProgram(page, name) {
  await page.check(`#program-${name}`);
  await page.click("#run");
  await poll(page, `window.consolePage.state.running && window.consolePage.state.name === "${name}"`, (r) => r === true);
}
async function answer(page, line) {
  await waiting(page);
  await page.keyboard.type(line);
  await page.keyboard.press("Enter");
}

async function check(title, body) {
  if (options.only && !title.includes(options.only)) {
    return;
  }
  const pages = [];
  try {
    await body(async (...a) => {
      const p = await open(...a);
      pages.push(p);
      return p;
    });
    passed++;
    console.log(`ok ${title}`);
  } catch (e) {
    failures.push(title);
    console.log(`FAILED ${title}\n  ${e.message}`);
  } finally {
    for (const p of pages) {
      await p.context().close();
    }
  }
}

try {
  // The page takes "Run again" in the very task in which the run's end moves
  // the focus to it, before the terminal has drawn the last output (which it
  // does in a later task): the old text must not land on the new screen.
  await check("Run again at once: the new screen has none of the last run's output", async (fresh) => {
    const page = await fresh();
    await runProgram(page, "primecheck");
    await page.evaluate(() => {
      const again = document.getElementById("again");
      again.addEventListener("focus", () => again.click(), { once: true });
    });
    await answer(page, "91");
    await poll(page, () => window.consolePage.state.exit === null && window.consolePage.state.running, (r) => r);
    await waiting(page);
    expectEqual("the second run's screen before any key", "", await screen(page));
    await answer(page, "97");
    expectEqual("the exit code", 0, await ended(page));
    expectEqual("the second run's screen", "97\nProstoe!", await screen(page));
  });

  await check("the status line says when the program waits, and the exit note states its number once", async (fresh) => {
    // A short window: the terminal is below the picker, out of view until Run.
    const page = await fresh("", { viewport: { width: 900, height: 500 } });
    await runProgram(page, "primediv");
    await waiting(page);
    expectEqual("the status while primediv waits", "primediv is waiting for you to type a line.",
                await poll(page, () => document.getElementById("status").textContent, (s) => /waiting/.test(s)));
    const inView = await page.evaluate(() => {
      const r = document.getElementById("status").getBoundingClientRect();
      const t = document.getElementById("terminal").getBoundingClientRect();
      return { status: r.top >= 0 && r.bottom <= innerHeight, terminalTop: t.top >= 0 && t.top < innerHeight };
    });
    expectEqual("the status line and the terminal in view at the start", { status: true, terminalTop: true }, inView);
    const mode = await page.textContent("#mode");
    expect(`the mode in small print names ${options.mode}`,
           (options.mode === "jspi" ? /JSPI/ : /Worker/).test(mode), mode);
    for (const [name, keys, code] of [["primediv", ["x"], 106], ["divisors", ["1,5"], 1],
                                      ["primecheck", [], 255]]) {
      await runProgram(page, name);
      for (const k of keys) {
        await answer(page, k);
      }
      if (keys.length === 0) {
        await waiting(page);
        await page.keyboard.press("Control+C");
      }
      expectEqual(`${name}'s exit code`, code, await ended(page));
      const note = await status(page);
      expectEqual(`how often ${name}'s note states ${code}`, 1, note.split(String(code)).length - 1);
    }
  });

  await check("standard error is shown in red, the terminal's text unchanged", async (fresh) => {
    const page = await fresh("#divisors");
    await answer(page, "1,5");
    expectEqual("the exit code", 1, await ended(page));
    const colours = await page.evaluate(async () => {
      await window.consolePage.settled();
      const b = window.consolePage.terminal.buffer.active;
      // The first cell of each line: palette colour 1 (red), or the default.
      return [0, 1, 2, 3].map((y) => {
        const cell = b.getLine(y).getCell(0);
        return cell.isFgPalette() ? cell.getFgColor() : "default";
      });
    });
    expectEqual("the colours of the prompt, the echo and the two lines of the report",
                ["default", "default", 1, 1], colours);
    expectEqual("the screen", "Bbedite chiclo\n1,5\nException EInOutError in module divisors at 0000001B.\n" +
                "Invalid numeric input.", await screen(page));
  });

  // Once, in the JSPI run: the Worker run has the Worker.
  if (options.mode === "jspi") await check("?mode=worker where the Worker cannot run says so and points to JSPI", async () => {
    const c = await browser.newContext();
    const page = await c.newPage();
    await page.addInitScript(() => delete globalThis.SharedArrayBuffer);
    await page.goto(`${url}?mode=worker`);
    const note = await page.textContent("#unsupported");
    await c.close();
    expect("the note says the Worker mode needs isolation and JSPI runs the programs",
           /Worker mode needs a cross-origin isolated page/.test(note) && /by JSPI/.test(note) &&
           !/cannot run the programs/.test(note), note);
  });

  await check("Stop ends the waiting program; later keys reach nothing; Run again runs it anew", async (fresh) => {
    const page = await fresh("#primediv");
    await waiting(page);
    await page.click("#stop");
    await poll(page, () => window.consolePage.state.running, (r) => r === false);
    expectEqual("the note", "primediv was stopped.", await status(page));
    expectEqual("the buttons and the focus", { stop: true, again: false, focus: "again" }, await page.evaluate(() => ({
      stop: document.getElementById("stop").hidden,
      again: document.getElementById("again").hidden,
      focus: document.activeElement.id,
    })));
    await page.focus(".xterm-helper-textarea");
    await page.keyboard.type("13");
    await page.keyboard.press("Enter");
    await new Promise((r) => setTimeout(r, 200));
    expectEqual("the output after the stop", "", await output(page));
    await page.click("#again");
    await answer(page, "13");
    await answer(page, "5");
    expectEqual("the exit code of the run after the stop", 0, await ended(page));
    expectEqual("its output", "Choslo prostoe!", await output(page));
  });

  await check("Run with another program, or a new #name, stops the running one and starts that", async (fresh) => {
    const page = await fresh("#primediv");
    await waiting(page);
    await runProgram(page, "primecheck");
    expectEqual("the address", "#primecheck", await page.evaluate(() => location.hash));
    await waiting(page);
    expectEqual("the new screen", "", await screen(page));
    await page.evaluate(() => { location.hash = "#firstlast"; });
    await poll(page, () => window.consolePage.state.name, (n) => n === "firstlast");
    await answer(page, "banana");
    expectEqual("firstlast's exit code", 0, await ended(page));
    expectEqual("only firstlast's output", "Vvedite slovo\r\nposlednyaya  chashe\r\n", await output(page));
    expectEqual("the picked program", true, await page.isChecked("#program-firstlast"));
  });

  // The program's source, and for a run-time error the statement its report
  // names: [program, lines typed, the first and last line marked].
  const failing = [
    ["primediv", ["x"], 14, 15],
    ["divisors", ["1,5"], 26, 27],
    ["rowsort", ["101 1"], 55, 55],
  ];
  await check("a run-time error marks the failed statement in the program's source", async (fresh) => {
    const page = await fresh();
    for (const [name, keys, first, last] of failing) {
      await runProgram(page, name);
      for (const k of keys) {
        await answer(page, k);
      }
      await ended(page);
      await page.evaluate(() => window.consolePage.ended());
      const seen = await page.evaluate(() => ({
        open: document.getElementById("source").open,
        marked: [...document.querySelectorAll("#source-lines li")].flatMap((li, k) =>
          (li.classList.contains("failed") ? [k + 1] : [])),
        lines: [...document.querySelectorAll("#source-lines li code")].map((c) => c.textContent),
        note: document.getElementById("source-note").textContent,
        // Whether the marked lines are in the source's box as it is scrolled.
        inView: (() => {
          const box = document.getElementById("source-lines").getBoundingClientRect();
          return [...document.querySelectorAll("#source-lines li.failed")].every((li) => {
            const r = li.getBoundingClientRect();
            return r.top >= box.top && r.bottom <= box.bottom;
          });
        })(),
      }));
      const file = readFileSync(join(root, "programs", name, "main.cpp"), "utf8").replace(/\n$/, "").split("\n");
      expectEqual(`${name}: the source shown`, file, seen.lines);
      expectEqual(`${name}: the lines marked`, Array.from({ length: last - first + 1 }, (_, k) => first + k),
                  seen.marked);
      expect(`${name}: the source is open, its note names line ${last}, and the marked lines are in view`,
             seen.open && seen.note.includes(`line ${last} of the source`) && seen.inView, seen);
    }
    await runProgram(page, "primecheck");
    await answer(page, "91");
    await ended(page);
    await page.evaluate(() => window.consolePage.ended());
    expectEqual("a run without an error marks nothing", [0, ""], await page.evaluate(() => [
      document.querySelectorAll("#source-lines li.failed").length,
      document.getElementById("source-note").textContent]));
  });

  // The heading of the closed source box names the program whose dialogue is
  // on the screen, however it was started.
  await check("the source's heading names the program that runs, the source closed", async (fresh) => {
    const page = await fresh("#zigzag");
    await waiting(page);
    const heading = () => page.textContent("#source-name");
    expectEqual("a run started from the address", "programs/zigzag/main.cpp", await heading());
    await runProgram(page, "spiral");
    expectEqual("a run started from the picker", "programs/spiral/main.cpp", await heading());
    await answer(page, "");
    await ended(page);
    await page.check("#program-firstlast");
    expectEqual("another program picked after the run", "programs/spiral/main.cpp", await heading());
  });

  await check("the terminal is fitted to its room: at most 80 columns, as many rows as its height holds", async (fresh) => {
    const rows = [];
    for (const viewport of [{ width: 900, height: 1000 }, { width: 900, height: 600 }, { width: 400, height: 800 }]) {
      const page = await fresh("", { viewport });
      const fit = await page.evaluate(() => {
        const t = window.consolePage.terminal;
        const room = document.getElementById("terminal");
        const style = getComputedStyle(room);
        const height = room.clientHeight - parseFloat(style.paddingTop) - parseFloat(style.paddingBottom);
        const rowsHeight = t.element.querySelector(".xterm-screen").getBoundingClientRect().height;
        return { cols: t.cols, rows: t.rows, height, rowsHeight };
      });
      const cell = fit.rowsHeight / fit.rows;
      rows.push(fit.rows);
      expect(`at ${viewport.width} x ${viewport.height} the rows fill the height but for less than a row`,
             fit.rowsHeight <= fit.height + 0.5 && fit.height - fit.rowsHeight < cell, fit);
      expect(`at ${viewport.width} px the columns`, viewport.width > 800 ? fit.cols === 80 : fit.cols < 80 && fit.cols >= 20,
             fit);
    }
    expect("fewer rows in a lower window", rows[0] > rows[1], rows);
  });

  const touch = { viewport: { width: 390, height: 700 }, hasTouch: true, isMobile: true, deviceScaleFactor: 2 };
  // Types as a soft keyboard does: a composition, then its text inserted.
  const compose = async (cdp, text) => {
    for (let k = 1; k <= text.length; k++) {
      await cdp.send("Input.imeSetComposition", { text: text.slice(0, k), selectionStart: k, selectionEnd: k });
    }
    await cdp.send("Input.insertText", { text });
  };
  await check("on a touch screen: keys of 44 px or more, which leave the focus in the terminal", async (fresh) => {
    const desk = await fresh("#primecheck");
    await waiting(desk);
    expectEqual("the keys at a desk", false, await desk.isVisible("#keys"));
    const page = await fresh("#primecheck", touch);
    await waiting(page);
    const sizes = await page.$$eval("#keys button", (bs) => bs.map((b) => {
      const r = b.getBoundingClientRect();
      return [b.textContent, r.width >= 44 && r.height >= 44];
    }));
    expectEqual("the keys and whether each is 44 px or more", [["Enter", true], ["Ctrl-C", true], ["End of input", true]],
                sizes);
    const field = await page.$eval(".xterm-helper-textarea", (t) =>
      [t.getAttribute("autocorrect"), t.getAttribute("autocapitalize"), t.spellcheck]);
    expectEqual("the input field's autocorrect, autocapitalize and spellcheck", ["off", "off", false], field);
    const cases = [
      // [program, what the keyboard composes, between Backspaces; the key that ends; output; exit]
      ["primecheck", ["98", { backspace: 1 }, "7"], "Enter", "Prostoe!", 0],
      ["firstlast", ["bananx", { backspace: 1 }, "a"], "Enter", "Vvedite slovo\r\nposlednyaya  chashe\r\n", 0],
      ["primediv", [], "Ctrl-C", "", 255],
      ["primecheck", [], "End of input", "Prostoe!", 0],
    ];
    const cdp = await page.context().newCDPSession(page);
    for (const [name, typing, key, expected, code] of cases) {
      await runProgram(page, name);
      await waiting(page);
      for (const t of typing) {
        if (typeof t === "string") {
          await compose(cdp, t);
        } else {
          for (let k = 0; k < t.backspace; k++) {
            await page.keyboard.press("Backspace");
          }
        }
      }
      await page.tap(`#keys button:text-is("${key}")`);
      expectEqual(`${name} ended by ${key}: the exit code`, code, await ended(page));
      expectEqual(`${name}: the output`, expected, await output(page));
    }
    await runProgram(page, "rowsort");
    await waiting(page);
    await compose(cdp, "1 2");
    await page.tap('#keys button:text-is("Enter")');
    await waiting(page);
    expectEqual("the focus after a tap on a key", "xterm-helper-textarea",
                await page.evaluate(() => document.activeElement.className));
  });

  await check("on a phone the line being typed stays above the soft keyboard", async (fresh) => {
    const page = await fresh("#rowsort", touch);
    const cdp = await page.context().newCDPSession(page);
    for (const line of ["3 1", "1", "2"]) {
      await waiting(page);
      await compose(cdp, line);
      await page.tap('#keys button:text-is("Enter")');
    }
    await waiting(page);
    // The soft keyboard takes the lower part of the screen.
    await page.setViewportSize({ width: 390, height: 260 });
    const seen = await poll(page, () => {
      const r = window.consolePage.terminal.textarea.getBoundingClientRect();
      const v = window.visualViewport;
      const keys = document.getElementById("keys").getBoundingClientRect();
      return { top: r.top, bottom: r.bottom, viewTop: v.offsetTop, viewBottom: Math.min(v.offsetTop + v.height, keys.top) };
    }, (s) => s.top >= s.viewTop && s.bottom <= s.viewBottom, 3).catch((e) => e);
    expect("the cursor's line within the visual viewport, above the on-screen keys", !(seen instanceof Error),
           seen.message);
  });

  await check("the dialogue is in the accessibility tree and new output is announced politely", async (fresh) => {
    const page = await fresh("#divisors");
    await waiting(page);
    await screen(page);
    const cdp = await page.context().newCDPSession(page);
    // The terminal's rows reach the tree once it has drawn them.
    let names = [];
    for (let k = 0; k < 50 && !names.some((n) => n.includes("Bbedite chiclo")); k++) {
      await new Promise((r) => setTimeout(r, 50));
      const { nodes } = await cdp.send("Accessibility.getFullAXTree");
      names = nodes.map((n) => n.name?.value ?? "").filter((n) => n !== "");
    }
    expect("the prompt among the accessibility tree's names", names.some((n) => n.includes("Bbedite chiclo")), names);
    expectEqual("the politeness of the terminal's live region and the status line", ["polite", "polite"],
                await page.evaluate(() => [document.querySelector(".xterm .live-region").getAttribute("aria-live"),
                                           document.getElementById("status").getAttribute("aria-live")]));
  });

  await check("Escape moves the focus out of the terminal and sends the program nothing", async (fresh) => {
    const page = await fresh("#primecheck");
    await waiting(page);
    await page.evaluate(() => {
      window.sent = [];
      window.consolePage.terminal.onData((d) => window.sent.push(d));
    });
    await page.keyboard.press("Escape");
    expectEqual("the focus after Escape", "stop", await page.evaluate(() => document.activeElement.id));
    await page.keyboard.press("Shift+Tab");
    expectEqual("the focus after Shift-Tab", "xterm-helper-textarea",
                await page.evaluate(() => document.activeElement.className));
    await page.keyboard.type("13");
    await page.keyboard.press("Enter");
    expectEqual("the exit code", 0, await ended(page));
    expectEqual("what the terminal sent", ["1", "3", "\r"], await page.evaluate(() => window.sent));
    expectEqual("the output", "Prostoe!", await output(page));
  });

  await check("axe-core finds no violation in the picker, while a program runs, and after it ended", async (fresh) => {
    const page = await fresh();
    const audit = async (state) => {
      await page.evaluate(axe);
      const found = await page.evaluate(async () => (await window.axe.run(document)).violations
        .map((v) => `${v.id}: ${v.help} (${v.nodes.map((n) => n.target.join(" ")).join(", ")})`));
      expectEqual(`violations ${state}`, [], found);
    };
    await audit("in the picker");
    await runProgram(page, "primediv");
    await waiting(page);
    await audit("while primediv runs");
    await page.keyboard.type("x");
    await page.keyboard.press("Enter");
    await ended(page);
    await page.evaluate(() => window.consolePage.ended());
    await audit("after it ended with a marked statement");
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
  console.log(`people: all ${passed} cases passed (${options.mode})`);
} else {
  console.log(`people: ${failures.length} of ${passed + failures.length} cases failed (${options.mode})`);
  process.exitCode = 1;
}
