// The page: a picker of the programs and a terminal that runs the chosen one.
// A program waits for input in one of two ways: suspended by JSPI
// (WebAssembly.Suspending) on the page's own thread where the browser has
// it, or blocked in Atomics.wait in a Worker where the page is cross-origin
// isolated. `?mode=worker` or `?mode=jspi` forces one.
import { Terminal } from "./xterm/xterm.mjs";
import { TerminalConsole } from "./terminal-console.mjs";
import { exitMeaning, programs } from "./programs.mjs";
import { runModule } from "./wasi.mjs";
import { answering, sharedSize } from "./worker-bridge.mjs";

const element = (id) => document.getElementById(id);

function chooseMode() {
  const asked = new URLSearchParams(location.search).get("mode");
  const jspi = typeof WebAssembly.Suspending === "function" && typeof WebAssembly.promising === "function";
  const worker = typeof SharedArrayBuffer === "function" && self.crossOriginIsolated === true;
  if (asked === "jspi") {
    return jspi ? "jspi" : null;
  }
  if (asked === "worker") {
    return worker ? "worker" : null;
  }
  return jspi ? "jspi" : worker ? "worker" : null;
}

const mode = chooseMode();
const font = { family: "ui-monospace, 'DejaVu Sans Mono', monospace", size: 16 };
const terminal = new Terminal({
  cols: 80,
  rows: 24,
  convertEol: false,
  cursorBlink: true,
  fontFamily: font.family,
  fontSize: font.size,
  scrollback: 2000,
});
terminal.open(element("terminal"));

// As many columns as the page's width holds (at most 80, at least 20), so
// that at a large zoom lines wrap as at a narrow terminal instead of running
// off the side.
function fitColumns() {
  const probe = Object.assign(document.createElement("span"), { textContent: "M".repeat(40) });
  probe.style.cssText = `position:absolute;visibility:hidden;font:${font.size}px ${font.family}`;
  document.body.append(probe);
  const cell = probe.getBoundingClientRect().width / 40;
  probe.remove();
  const room = element("terminal").clientWidth - 8;
  const cols = Math.max(20, Math.min(80, Math.floor(room / cell)));
  if (cols !== terminal.cols) {
    terminal.resize(cols, terminal.rows);
  }
}
fitColumns();
window.addEventListener("resize", fitColumns);

let current = null;  // the console of the run in progress
terminal.onData((data) => {
  if (data.includes("\r")) {
    state.enterAt = performance.now();
  }
  current?.type(data);
});

const modules = new Map();
function compiled(name) {
  if (!modules.has(name)) {
    // The one early.js started for the address's #name, where it did.
    modules.set(name, window.consoleEarly?.take(name) ?? fetch(`bin/${name}.wasm`)
      .then((r) => (r.ok ? r.arrayBuffer() : Promise.reject(new Error(`bin/${name}.wasm: ${r.status}`))))
      .then((b) => WebAssembly.compile(b)));
  }
  return modules.get(name);
}

// A Worker made ahead of the run that will need it.
let spare = null;
const newWorker = () => new Worker(new URL("./worker.mjs", import.meta.url), { type: "module" });

function runInWorker(module, console, args) {
  const worker = spare ?? newWorker();
  spare = newWorker();
  const shared = new SharedArrayBuffer(sharedSize);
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

// Runs `name` at the terminal; resolves to its exit code.
async function run(name) {
  // The program's own bytes (the echo is text) are kept for the tests.
  const screen = {
    write(d) {
      if (typeof d !== "string") {
        state.output.push(...d);
        // When the program's bytes are on the screen: the frame after the
        // terminal has taken them (web/bench.mjs reads it).
        terminal.write(d, () => requestAnimationFrame(() => { state.shownAt = performance.now(); }));
        return;
      }
      terminal.write(d);
    },
  };
  // Keys typed while the module is made ready are the program's already.
  const console = new TerminalConsole(screen);
  current = console;
  terminal.focus();
  try {
    const module = await compiled(name);
    if (mode === "jspi") {
      return await runModule(module, console, [name], { jspi: true });
    }
    return await runInWorker(module, console, [name]);
  } finally {
    console.close();
    current = null;
  }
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

const state = { name: null, exit: null, running: false, mode, output: [], shownAt: null, enterAt: null };
window.consolePage = {
  state,
  terminal,
  // Resolves once the terminal has taken everything written to it so far.
  settled: () => new Promise((resolve) => terminal.write("", resolve)),
  // Whether the program waits for input.
  waiting: () => current?.waiting === true,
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

async function start(name) {
  if (state.running) {
    return;
  }
  state.running = true;
  state.name = name;
  state.exit = null;
  state.output = [];
  element("again").hidden = true;
  element("status").textContent = `${name} is running.`;
  terminal.reset();
  let text;
  try {
    const code = await run(name);
    state.exit = code;
    text = `${name} ended with exit code ${code}: ${exitMeaning(name, code)}.`;
  } catch (e) {
    state.exit = -1;
    text = `${name} could not run: ${e.message}`;
  }
  // The cursor leaves the program's last line for the page's note.
  element("status").textContent = text;
  state.running = false;
  element("again").hidden = false;
  element("again").focus();
}

showPrograms();
if (mode === null) {
  const note = element("unsupported");
  note.hidden = false;
  note.textContent = "This browser cannot run the programs here: they need WebAssembly JavaScript Promise " +
    "Integration (Chrome or Edge 137 or later), or SharedArrayBuffer in a cross-origin isolated page " +
    "(Firefox, Safari or Chrome, with the page served by ./run --web).";
  element("run").disabled = true;
} else {
  if (mode === "worker") {
    spare = newWorker();
  }
  const chosen = () => new FormData(element("picker")).get("program");
  element("picker").addEventListener("submit", (e) => {
    e.preventDefault();
    start(chosen());
  });
  element("again").addEventListener("click", () => start(state.name));
  // A program named in the address (#primediv) starts at once.
  const named = location.hash.slice(1);
  if (programs.some((p) => p.name === named)) {
    element(`program-${named}`).checked = true;
    start(named);
  }
}
