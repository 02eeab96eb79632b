// The programs' modules run in-process over a scripted console (the WASI
// calls of wasi.mjs, the WASI host of the library behind them), and the
// page's line discipline on its own.
//   CONSOLE_WEB_BIN=build-web/bin node --test web/tests/
import assert from "node:assert/strict";
import { readFileSync } from "node:fs";
import { join } from "node:path";
import { describe, test } from "node:test";
import { fileURLToPath } from "node:url";

import { TerminalConsole } from "../terminal-console.mjs";
import { errno, runModule } from "../wasi.mjs";

const bin = process.env.CONSOLE_WEB_BIN;
const root = fileURLToPath(new URL("../..", import.meta.url));
const encoder = new TextEncoder();
const latin1 = (bytes) => String.fromCharCode(...bytes);

const modules = new Map();
function module(name) {
  assert.ok(bin, "CONSOLE_WEB_BIN names the folder of the .wasm programs");
  if (!modules.has(name)) {
    modules.set(name, new WebAssembly.Module(readFileSync(join(bin, `${name}.wasm`))));
  }
  return modules.get(name);
}

// A console that plays a script. `input` is a list of steps, each read
// request taking the next: a string (its bytes, at most what the request
// asks, the rest staying for the next), { errno } (the request's answer), or
// { again: n } (n answers of EAGAIN, as a stream left non-blocking gives).
// `writes` likewise answers write requests in turn; a request beyond the
// list takes all its bytes, at most `writeLimit` of them.
class ScriptedConsole {
  constructor({ input = [], writes = [], kinds = {}, readLimit = Infinity, writeLimit = Infinity } = {}) {
    this.input = input.map((s) => (typeof s === "string" ? { bytes: [...encoder.encode(s)] } : { ...s }));
    this.writes = [...writes];
    this.kinds = { 0: "pipe", 1: "pipe", 2: "pipe", ...kinds };
    this.readLimit = readLimit;
    this.writeLimit = writeLimit;
    this.out = { 1: [], 2: [] };
    this.events = [];  // "<" for a read request, ">" for a write, "?" for a wait
  }

  read(capacity) {
    this.events.push("<");
    const step = this.input[0];
    if (step === undefined) {
      return { bytes: new Uint8Array(0) };
    }
    if (step.errno !== undefined) {
      this.input.shift();
      return { errno: step.errno };
    }
    if (step.again !== undefined) {
      if (--step.again === 0) {
        this.input.shift();
      }
      return { errno: errno.AGAIN };
    }
    const taken = step.bytes.splice(0, Math.min(capacity, this.readLimit));
    if (step.bytes.length === 0) {
      this.input.shift();
    }
    return { bytes: Uint8Array.from(taken) };
  }

  write(fd, bytes) {
    this.events.push(">");
    const step = this.writes.shift();
    if (step?.errno !== undefined) {
      return { errno: step.errno };
    }
    const n = Math.min(bytes.length, this.writeLimit);
    this.out[fd].push(...bytes.subarray(0, n));
    return { count: n };
  }

  readable(wait) {
    if (wait) {
      this.events.push("?");
      if (this.input[0]?.again !== undefined) {
        this.input.shift();
      }
      return true;
    }
    return this.input.length > 0 && this.input[0].again === undefined;
  }

  kind(fd) {
    return this.kinds[fd];
  }
}

function run(name, script = {}) {
  const console = new ScriptedConsole(script);
  const code = runModule(module(name), console, [script.argv0 ?? name]);
  return { code, out: latin1(console.out[1]), err: latin1(console.out[2]), events: console.events.join("") };
}

const trialDivisors = (n) => {
  const d = [];
  for (let k = 2; k < n; k++) {
    if (n % k === 0) {
      d.push(k);
    }
  }
  return d;
};

describe("dialogues", () => {
  // The worked dialogues of every program, the table the end-to-end tests in
  // every language read; then reports, whose place is the source line here.
  const { dialogues } = JSON.parse(readFileSync(join(root, "tests/dialogues.json"), "utf8"));
  const reports = [
    ["rowsort", "101 1\r\n", "BBeDuTe N u M:\r\nRuntime error 201 at 0000:0037.\r\n", 201],
    ["primediv", "x\r\n", "Runtime error 106 at 0000:000F.\r\n", 106],
  ];
  test("each program gives its dialogue's bytes and exit code", () => {
    assert.ok(dialogues.length > 0);
    for (const [name, input, out, code] of [...dialogues.map((d) => [d.program, d.input, d.output, d.exit]),
                                            ...reports]) {
      const r = run(name, { input: [input] });
      assert.deepEqual([r.code, r.out, r.err], [code, out, ""], `${name} given ${JSON.stringify(input)}`);
    }
  });

  test("many runs in one process: primediv for 1 to 600 against trial division", () => {
    for (let n = 1; n <= 600; n++) {
      const d = trialDivisors(n);
      const expected = d.length === 0 ? "Choslo prostoe!"
        : `${d.map((k) => `${k} `).join("")} - deliteli chisla. Chislo ne prostoe!`;
      const r = run("primediv", { input: [`${n}\r\n0\r\n`] });
      assert.deepEqual([r.code, r.out], [0, expected], `n = ${n}`);
    }
  });

  test("the 32-bit report goes to standard error and names the module by argv[0]", () => {
    for (const [argv0, module] of [["divisors", "divisors"], ["/some/dir/lister", "lister"]]) {
      const r = run("divisors", { input: ["q\r\n"], argv0 });
      assert.equal(r.code, 1);
      assert.equal(r.out, "Bbedite chiclo\r\n");
      assert.equal(r.err, `Exception EInOutError in module ${module} at 0000001B.\r\nInvalid numeric input.\r\n\r\n`);
    }
  });

  test("a report's place is the source line of the statement's end", () => {
    const source = readFileSync(join(root, "programs/primediv/main.cpp"), "utf8").split("\n");
    const m = /at (\w{4}):(\w{4})/.exec(run("primediv", { input: ["x\r\n"] }).out);
    const line = parseInt(m[1] + m[2], 16);
    assert.match(source[line - 1], /end_statement\(console::input\)/);
    assert.match(source[line - 2], /read_integer/);
  });
});

describe("reads", () => {
  test("input split into reads of one byte gives the same dialogue", () => {
    for (const [name, input] of [["rowsort", "2 2\r\n1.5 -2\r\n3e2\r\n.5\r\n\r\n"], ["primediv", "12\r\n5\r\n"],
                                 ["firstlast", "abracadabra\r\n"], ["divisors", "$1F\r\n0\r\n"]]) {
      assert.deepEqual(run(name, { input: [input], readLimit: 1 }).out, run(name, { input: [input] }).out, name);
    }
  });

  test("lines split at every place of a CR LF give the same dialogue", () => {
    const text = "1 2\r\n7\r\n-1\r\n\r\n";
    const whole = run("rowsort", { input: [text] });
    assert.equal(whole.code, 0);
    for (const cut of [3, 4, 5, 7, 8]) {
      const r = run("rowsort", { input: [text.slice(0, cut), text.slice(cut)] });
      assert.deepEqual([r.code, r.out], [whole.code, whole.out], `cut at ${cut}`);
    }
  });

  test("a stream left non-blocking answers EAGAIN: the read waits in poll_oneoff and goes on", () => {
    const r = run("primediv", { input: [{ again: 1 }, "12\r\n", { again: 2 }, "5\r\n"] });
    assert.deepEqual([r.code, r.out], [0, "2 3 4 6  - deliteli chisla. Chislo ne prostoe!"]);
    assert.match(r.events, /\?/, "a wait was made");
  });

  test("at a terminal the prompt is written before the read that waits for its answer", () => {
    const r = run("rowsort", { input: ["1 1\r\n", "5\r\n", "\r\n"], kinds: { 0: "terminal", 1: "terminal" } });
    assert.equal(r.code, 0);
    assert.match(r.events, /^><><>+</, r.events);
  });
});

describe("interruption", () => {
  const atTerminal = { 0: "terminal", 1: "terminal" };
  test("EINTR on a waiting read ends a 16-bit run with 255 after its output", () => {
    const r = run("primediv", { input: ["13\r\n", { errno: errno.INTR }], kinds: atTerminal });
    assert.deepEqual([r.code, r.out], [255, "Choslo prostoe!"]);
  });

  test("EINTR on the first read: 255 and nothing written", () => {
    assert.deepEqual(run("primecheck", { input: [{ errno: errno.INTR }], kinds: atTerminal }).code, 255);
  });

  test("EINTR on a waiting write: the pending output is still written, then 255", () => {
    const whole = run("zigzag", { input: ["\r\n"] }).out;
    const r = run("zigzag", { input: ["\r\n"], writes: [{ errno: errno.INTR }] });
    assert.equal(r.code, 255);
    assert.equal(r.out, whole.slice(0, 128), "the full block that waited, and nothing after it");
  });

  test("divisors catches nothing: EINTR ends it with 130, as an uncaught interruption does", () => {
    const r = run("divisors", { input: [{ errno: errno.INTR }], kinds: atTerminal });
    assert.deepEqual([r.code, r.out, r.err], [130, "Bbedite chiclo\r\n", ""]);
  });
});

describe("refused writes", () => {
  // WASI's error numbers are not Linux's: its EPIPE is 64, its ENOSPC 51.
  const cases = [[errno.NOSPC, 101, "Disk full."], [errno.PIPE, 32, "I/O error 32."], [errno.BADF, 6, "I/O error 6."],
                 [errno.IO, 162, "I/O error 162."], [2, 5, "File access denied."], [31, 21, "I/O error 21."]];
  test("a 16-bit program ends with the run-time error number of WASI's error", () => {
    for (const [e, number] of cases) {
      assert.equal(run("zigzag", { input: ["\r\n"], writes: [{ errno: e }] }).code, number, `WASI error ${e}`);
    }
  });

  test("divisors names it in its report", () => {
    for (const [e, , message] of cases) {
      const r = run("divisors", { input: ["12\r\n0\r\n"], writes: [{ errno: e }] });
      assert.equal(r.code, 1, `WASI error ${e}`);
      assert.ok(r.err.endsWith(`\r\n${message}\r\n\r\n`), `WASI error ${e}: ${JSON.stringify(r.err)}`);
    }
  });

  test("a short write to a pipe is followed by a further request for the rest", () => {
    const r = run("zigzag", { input: ["\r\n"], writeLimit: 7 });
    assert.deepEqual([r.code, r.out.length], [0, 344]);
  });
});

describe("the page's line discipline", () => {
  const terminal = () => {
    const shown = [];
    const console = new TerminalConsole({ write: (d) => shown.push(typeof d === "string" ? d : latin1(d)) });
    return { console, shown: () => shown.join("") };
  };
  const text = (r) => latin1(r.bytes);

  test("echo, Backspace and Enter: the line arrives with CR LF, edited", async () => {
    const t = terminal();
    const pending = t.console.read(128);
    assert.ok(t.console.waiting);
    t.console.type("12");
    t.console.type("\x7f");
    t.console.type("3\r");
    assert.equal(text(await pending), "13\r\n");
    assert.equal(t.shown(), "12\b \b3\r\n");
  });

  test("a paste arrives as typed, line by line, its CR LF as one Enter", () => {
    const t = terminal();
    t.console.type("1 2\r\n3\r4\n");
    assert.equal(text(t.console.read(128)), "1 2\r\n3\r\n4\r\n");
    assert.equal(t.shown(), "1 2\r\n3\r\n4\r\n");
  });

  test("a read takes no more than it asks; the rest stays for the next", () => {
    const t = terminal();
    t.console.type("abcdef\r");
    assert.equal(text(t.console.read(4)), "abcd");
    assert.equal(text(t.console.read(128)), "ef\r\n");
  });

  test("Ctrl-C answers the waiting read with EINTR", async () => {
    const t = terminal();
    const pending = t.console.read(128);
    t.console.type("\x03");
    assert.deepEqual(await pending, { errno: errno.INTR });
    assert.equal(t.shown(), "^C");
  });

  test("Ctrl-C drops what was typed ahead, and the line being typed", () => {
    const t = terminal();
    t.console.type("1\rtyped ahead\rbeing typ");
    assert.equal(text(t.console.read(2)), "1\r");
    t.console.type("\x03");
    assert.deepEqual(t.console.read(128), { errno: errno.INTR }, "the next request takes the interruption");
    assert.equal(t.console.readable(false), false, "nothing typed ahead is left");
    t.console.type("ed\r");
    assert.equal(text(t.console.read(128)), "ed\r\n");
  });

  test("Ctrl-C while a write is made: the write is answered with EINTR, once", () => {
    const t = terminal();
    t.console.type("\x03");
    assert.deepEqual(t.console.write(1, encoder.encode("x")), { errno: errno.INTR });
    assert.deepEqual(t.console.write(1, encoder.encode("x")), { count: 1 });
  });

  test("Ctrl-D on an empty line, and Ctrl-Z then Enter, end the input; Ctrl-D after text hands it over", async () => {
    const t = terminal();
    const pending = t.console.read(128);
    t.console.type("\x04");
    assert.equal((await pending).bytes.length, 0);
    t.console.type("\x1a\r");
    assert.equal(t.console.read(128).bytes.length, 0);
    t.console.type("ab\x04");
    assert.equal(text(t.console.read(128)), "ab");
    assert.equal(t.shown(), "^Z\r\nab");
  });

  test("input_ready's question waits for nothing; the waiting one for a line or an interruption", async () => {
    const t = terminal();
    assert.equal(t.console.readable(false), false);
    const waiting = t.console.readable(true);
    t.console.type("x");
    assert.equal(t.console.readable(false), false, "a line being typed is not input yet");
    t.console.type("\r");
    assert.equal(await waiting, true);
  });
});
