// The page: a picker of the programs and a terminal that runs the chosen one.
// A program waits for input in one of two ways: suspended by JSPI
// (WebAssembly.Suspending) on the page's own thread where the browser has
// it, or blocked in Atomics.wait in a Worker where the page is cross-origin
// isolated. `?mode=worker` or `?mode=jspi` forces one.
import { Terminal } from "./xterm/xterm.mjs";
import { FitAddon } from "./xterm/addon-fit.mjs";
import { TerminalConsole } from "./terminal-console.mjs";
import { exitMeaning, programs } from "./programs.mjs";
import { runModule } from "./wasi.mjs";
import { answering, sharedSize } from "./worker-bridge.mjs";

const element = (id) => document.getElementById(id);

const can = {
  jspi: typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function",
  worker: typeof SharedArrayBuffer === "function" && self.crossOriginIsolated === true,
};
const asked = new URLSearchParams(location.search).get("mode");
const forced = asked === "jspi" || asked === "worker" ? asked : null;
const mode = forced !== null ? (can[forced] ? forced : null) : can.jspi ? "jspi" : can.worker ? "worker" : null;

const modules = new Map();
function compiled(name) {
  if (!modules.has(name)) {
    // The one early.js started for the address's #name, where it did; else
    // one started now.
    modules.set(name, window.consoleEarly.take(name));
  }
  return modules.get(name);
}
// The program named in the address starts with the page; it is fetched and
// compiled while the terminal is made.
const startsWithPage = mode !== null && programs.some((p) => `#${p.name}` === location.hash);
if (startsWithPage) {
  compiled(location.hash.slice(1));
}

// The picker is made before the terminal, so that the page is laid out once
// with both.
showPrograms();

const terminal = new Terminal({
  cols: 80,
  rows: 24,
  convertEol: false,
  cursorBlink: true,
  fontFamily: "ui-monospace, 'DejaVu Sans Mono', monospace",
  fontSize: 16,
  scrollback: 2000,
  // Standard error in a red that reads well on black.
  theme: { red: "#ff8080" },
});
terminal.open(element("terminal"));

// As many columns as the room holds, at most 80 (at least 20), so that at a
// large zoom lines wrap as at a narrow terminal instead of running off the
// side; as many rows as its height holds.
const fit = new FitAddon();
terminal.loadAddon(fit);
function fitTerminal() {
  const room = fit.proposeDimensions();
  if (room === undefined || !Number.isFinite(room.cols) || !Number.isFinite(room.rows)) {
    return;
  }
  const cols = Math.max(20, Math.min(80, room.cols));
  const rows = Math.max(4, room.rows);
  if (cols !== terminal.cols || rows !== terminal.rows) {
    terminal.resize(cols, rows);
  }
}
fitTerminal();
new ResizeObserver(fitTerminal).observe(element("terminal"));

// The dialogue as text a screen reader reads, line by line; new output
// announced once the reader has finished what it says. Turned on once the
// terminal has its size (its rows are made once) and has shown what the page
// starts with: the first run's first wait for input or its end (its prompt
// drawn), or the first frame where no program starts with the page. Making
// and filling the rows before that holds the first prompt back, and a reader
// is still reading the page's start then; the status line says that the
// program waits.
let readerRows = () => {
  readerRows = () => {};
  settled().then(() => requestAnimationFrame(() => setTimeout(() => {
    terminal.options.screenReaderMode = true;
    terminal.element.querySelector(".live-region")?.setAttribute("aria-live", "polite");
  })));
};

// Escape leaves the terminal for the next control: the programs read lines
// of text and are never sent an escape, so the key is the page's.
terminal.attachCustomKeyEventHandler((e) => {
  if (e.key !== "Escape") {
    return true;
  }
  if (e.type === "keydown") {
    [element("stop"), element("again"), element("run")].find((b) => !b.hidden && !b.disabled)?.focus();
  }
  return false;
});

// On a phone the soft keyboard covers the bottom of the page: the line being
// typed (the terminal's input field sits at its cursor) is kept above it and
// above the on-screen keys, once the terminal has been fitted and drawn.
let keeping = false;
const touchScreen = window.matchMedia("(any-pointer: coarse)");
function keepCursorInView() {
  if (keeping || !window.visualViewport || !touchScreen.matches) {
    return;
  }
  keeping = true;
  requestAnimationFrame(() => {
    keeping = false;
    const view = window.visualViewport;
    const field = terminal.textarea;
    if (document.activeElement !== field) {
      return;
    }
    const cursor = field.getBoundingClientRect();
    const bottom = view.offsetTop + view.height - element("keys").getBoundingClientRect().height;
    if (cursor.bottom > bottom) {
      window.scrollBy(0, cursor.bottom - bottom + 4);
    } else if (cursor.top < view.offsetTop) {
      window.scrollBy(0, cursor.top - view.offsetTop - 4);
    }
  });
}
window.visualViewport?.addEventListener("resize", keepCursorInView);
terminal.onResize(keepCursorInView);
terminal.onCursorMove(keepCursorInView);

const state = {
  name: null, exit: null, running: false, stopped: false, mode, output: [], shownAt: null, enterAt: null,
  marked: null,
};
let run = null;  // the run in progress: { name, console, stop() }

function typed(data) {
  if (data.includes("\r")) {
    state.enterAt = performance.now();
  }
  run?.console.type(data);
}
terminal.onData(typed);

// The on-screen keys (for touch screens, whose keyboards have no Ctrl) type
// into the terminal and leave the focus, and the soft keyboard, where they are.
for (const key of document.querySelectorAll("#keys button")) {
  key.addEventListener("pointerdown", (e) => e.preventDefault());
  key.addEventListener("click", () => typed(key.dataset.send));
}


// A Worker made ahead of the run that will need it.
let spare = null;
const newWorker = () => new Worker(new URL("./worker.mjs", import.meta.url), { type: "module" });

// Runs `module` in a Worker; `stops` gets the way to end it early.
function runInWorker(module, console, args, stops) {
  const worker = spare ?? newWorker();
  spare = newWorker();
  const shared = new SharedArrayBuffer(sharedSize);
  stops.push(() => {
    worker.onmessage = null;
    worker.terminate();
  });
  return new Promise((resolve, reject) => {
    const handle = answering(console, shared, {
      ended: (code) => {
        worker.terminate();
        resolve(code);
      },
      failed: (message) => {
        worker.terminate();
        reject(new Error(message));
      },
    });
    worker.onmessage = ({ data }) => handle(data);
    worker.onerror = (e) => reject(new Error(e.message));
    worker.postMessage({ module, args, shared });
  });
}

class Stopped extends Error {}

// --- what the page says about the run ------------------------------------

function say(text) {
  element("status").textContent = text;
}

// After a line is taken, "running" shows only if the program does not wait
// again at once, so that a reader hears about each wait once.
let goingOn = null;
function waiting(name, now) {
  clearTimeout(goingOn);
  if (now) {
    say(`${name} is waiting for you to type a line.`);
    readerRows();
  } else {
    goingOn = setTimeout(() => say(`${name} is running.`), 300);
  }
}

// The program's source, shown beside its dialogue.
const sources = new Map();
function source(name) {
  if (!sources.has(name)) {
    sources.set(name, fetch(`source/${name}/main.cpp`).then((r) => (r.ok ? r.text() : null)).catch(() => null));
  }
  return sources.get(name);
}

// The source's heading names the program that runs (or, before any run, the
// one picked), whether the source is open or not; an open one shows it.
const nameSource = (name) => {
  element("source-name").textContent = `programs/${name}/main.cpp`;
};
const sourceFor = (name) => (element("source").open ? showSource(name) : nameSource(name));

let sourceShown = null;
async function showSource(name) {
  sourceShown = name;
  nameSource(name);
  element("source-note").textContent = "";
  const list = element("source-lines");
  list.replaceChildren();
  const text = await source(name);
  if (sourceShown !== name) {
    return;
  }
  list.replaceChildren();
  for (const line of (text ?? "").replace(/\n$/, "").split("\n")) {
    const item = document.createElement("li");
    item.append(Object.assign(document.createElement("code"), { textContent: line }));
    list.append(item);
  }
}

// The source line a run-time error report names: "Runtime error 106 at
// 0000:000F." (segment and offset) or "... at 0000001B." give the line of the
// call that closed the failing statement (here 15 and 27).
function reportedLine(text) {
  const short = /Runtime error \d+ at ([0-9A-F]{4}):([0-9A-F]{4})\./.exec(text);
  if (short) {
    return { place: `${short[1]}:${short[2]}`, line: parseInt(short[1], 16) * 65536 + parseInt(short[2], 16) };
  }
  const long = /Exception \w+ in module \w+ at ([0-9A-F]{8})\./.exec(text);
  return long ? { place: long[1], line: parseInt(long[1], 16) } : null;
}

// Marks the statement that ends on `line`: that line and the ones before it
// back to the end of the statement before (a closing call, a brace or a blank).
async function markStatement(name, { place, line }) {
  await showSource(name);
  const items = [...element("source-lines").children];
  if (sourceShown !== name || line < 1 || line > items.length) {
    return;
  }
  const ends = (k) => {
    const t = items[k - 1].textContent.trim();
    return t === "" || /[{}]$/.test(t) || t.startsWith("//") || /\b(end_statement|run_error|finish)\(/.test(t);
  };
  let first = line;
  while (first > 1 && !ends(first - 1)) {
    first--;
  }
  for (let k = first; k <= line; k++) {
    items[k - 1].classList.add("failed");
  }
  items[first - 1].prepend(Object.assign(document.createElement("span"),
                                         { className: "unseen", textContent: "The failed statement: " }));
  const lines = first === line ? `line ${line}` : `lines ${first} to ${line}`;
  element("source-note").textContent =
    `The run-time error report's place, ${place}, is line ${line} of the source: the statement that failed, ` +
    `${lines}, is marked below.`;
  state.marked = { first, line };
  element("source").open = true;
  const box = element("source-lines");
  box.scrollTop = items[first - 1].offsetTop - box.clientHeight / 3;
}

// --- runs ----------------------------------------------------------------

// Runs `name` at the terminal; resolves to its exit code, or rejects with
// Stopped when `stop()` ends it first.
function begin(name) {
  // The program's own bytes (the echo is text) are kept for the tests;
  // standard error is shown in red, its text unchanged.
  const screen = {
    write(d, fd) {
      if (typeof d === "string") {
        terminal.write(d);
        return;
      }
      state.output.push(...d);
      if (fd === 2) {
        terminal.write("\x1b[31m");
      }
      // When the program's bytes are on the screen: the frame after the
      // terminal has taken them (web/bench.mjs reads it).
      terminal.write(d, () => requestAnimationFrame(() => { state.shownAt = performance.now(); }));
      if (fd === 2) {
        terminal.write("\x1b[39m");
      }
    },
  };
  // Keys typed while the module is made ready are the program's already.
  const console = new TerminalConsole(screen, { waiting: (now) => waiting(name, now) });
  const stops = [];
  let stop;
  const stopping = new Promise((_, reject) => {
    stop = () => {
      stops.forEach((f) => f());
      console.stop(new Stopped());
      reject(new Stopped());
    };
  });
  const going = (async () => {
    const module = await compiled(name);
    if (!console.open) {
      throw new Stopped();
    }
    if (mode === "jspi") {
      return runModule(module, console, [name], { jspi: true });
    }
    return runInWorker(module, console, [name], stops);
  })();
  run = { name, console, stop };
  return Promise.race([going, stopping]).finally(() => {
    console.close();
    clearTimeout(goingOn);
  });
}

// Resolves once the terminal has taken everything written to it so far.
const settled = () => new Promise((resolve) => terminal.write("", resolve));

let ending = Promise.resolve();  // the end of the last run, note and all
let queued = Promise.resolve();  // starts, one after the other

function start(name) {
  queued = queued.then(() => switchTo(name));
  return queued;
}

async function switchTo(name) {
  run?.stop();
  await ending;
  // A terminal that has shown a run is cleared for the next, once it has
  // taken all the last run wrote: output still queued would land on the new
  // screen.
  if (state.name !== null) {
    await settled();
    terminal.reset();
  }
  state.name = name;
  state.exit = null;
  state.stopped = false;
  state.output = [];
  state.marked = null;
  state.running = true;
  if (location.hash !== `#${name}`) {
    history.replaceState(null, "", `#${name}`);
  }
  element(`program-${name}`).checked = true;
  element("again").hidden = true;
  element("stop").hidden = false;
  element("keys").hidden = false;
  say(`${name} is running.`);
  sourceFor(name);
  requestAnimationFrame(() => element("console").scrollIntoView({ block: "nearest" }));
  terminal.focus();
  ending = begin(name).then(
    (code) => {
      state.exit = code;
      return `${name} ended with exit code ${code}: ${exitMeaning(name, code)}.`;
    },
    (e) => {
      state.exit = -1;
      if (e instanceof Stopped) {
        state.stopped = true;
        return `${name} was stopped.`;
      }
      return `${name} could not run: ${e.message}`;
    },
  ).then(async (text) => {
    run = null;
    state.running = false;
    say(text);
    readerRows();
    const byStop = document.activeElement === element("stop");
    element("stop").hidden = true;
    element("keys").hidden = true;
    element("again").hidden = false;
    const report = state.exit > 0 ? reportedLine(String.fromCharCode(...state.output)) : null;
    if (!state.stopped || byStop) {
      element("again").focus();
    }
    if (report) {
      await markStatement(name, report);
    }
  });
}

function showPrograms() {
  const list = element("programs");
  programs.forEach((p, k) => {
    const item = document.createElement("li");
    const input = Object.assign(document.createElement("input"), {
      type: "radio", name: "program", value: p.name, id: `program-${p.name}`, checked: k === 0,
    });
    const label = Object.assign(document.createElement("label"), { htmlFor: input.id, textContent: p.name });
    const does = Object.assign(document.createElement("span"), { className: "does", textContent: p.does });
    does.id = `does-${p.name}`;
    input.setAttribute("aria-describedby", does.id);
    item.append(input, " ", label, does);
    list.append(item);
  });
}

window.consolePage = {
  state,
  terminal,
  settled,
  // Whether the program waits for input.
  waiting: () => run?.console.waiting === true,
  // Resolves once the last run has ended and the page has said so.
  ended: () => ending,
  // The terminal's lines as text (blanks the program wrote included).
  screen() {
    const b = terminal.buffer.active;
    const lines = [];
    for (let k = 0; k < b.length; k++) {
      lines.push(b.getLine(k).translateToString(true));
    }
    while (lines.length > 0 && lines.at(-1) === "") {
      lines.pop();
    }
    return lines.join("\n");
  },
};

const modeNames = { jspi: "JSPI (the program waits on the page's own thread)",
                    worker: "a Worker (the program waits in a thread of its own)" };
if (mode === null) {
  const note = element("unsupported");
  note.hidden = false;
  const other = forced === "jspi" ? "worker" : "jspi";
  if (forced !== null && can[other]) {
    // Asked for the mode this browser or server lacks; the other one works.
    note.textContent = forced === "worker"
      ? "The Worker mode needs a cross-origin isolated page (served with the COOP and COEP headers, as " +
        "./run --web does), and this one is not. This browser runs the programs by JSPI: open the page " +
        "without ?mode=worker."
      : "This browser has no WebAssembly JavaScript Promise Integration (JSPI). It runs the programs in " +
        "the Worker mode: open the page without ?mode=jspi.";
  } else {
    note.textContent = "This browser cannot run the programs here: they need WebAssembly JavaScript Promise " +
      "Integration (Chrome or Edge 137 or later), or SharedArrayBuffer in a cross-origin isolated page " +
      "(Firefox, Safari or Chrome, with the page served by ./run --web).";
  }
  element("run").disabled = true;
} else {
  element("mode").textContent = `Programs run here by ${modeNames[mode]}.`;
  if (mode === "worker") {
    spare = newWorker();
  }
  const chosen = () => new FormData(element("picker")).get("program");
  element("picker").addEventListener("submit", (e) => {
    e.preventDefault();
    start(chosen());
  });
  element("again").addEventListener("click", () => start(state.name));
  element("stop").addEventListener("click", () => run?.stop());
  // The source is fetched when it is opened (or a report marks it); until a
  // run, it is the picked program's.
  const picked = () => {
    if (state.name === null) {
      sourceFor(chosen());
    }
  };
  picked();
  element("picker").addEventListener("change", picked);
  element("source").addEventListener("toggle", () => {
    const name = state.name ?? chosen();
    if (element("source").open && sourceShown !== name) {
      showSource(name);
    }
  });
  // A program named in the address (#primediv) starts at once, and so does
  // one named later.
  const named = () => {
    const name = location.hash.slice(1);
    if (programs.some((p) => p.name === name) && name !== run?.name) {
      start(name);
    }
  };
  window.addEventListener("hashchange", named);
  named();
}
if (!startsWithPage) {
  readerRows();
}
