// The console of the page: a line discipline of its own over a screen, as a
// terminal gives one to a program. What is typed is echoed and edited on its
// line; Enter hands the line to the program with CR LF; a paste arrives as if
// typed; Ctrl-C is the keyboard interruption and drops what was typed ahead;
// Ctrl-D on an empty line, or Ctrl-Z then Enter, ends the input. The program's
// bytes go to the screen as they are (its lines end in CR LF already).
//
// It answers the WASI calls of wasi.mjs: at once when it can, else with a
// promise that settles when a line, the end or an interruption comes.
import { errno } from "./wasi.mjs";

const ctrl = { c: "\x03", d: "\x04", z: "\x1a" };
const backspaces = new Set(["\x7f", "\b"]);
const encoder = new TextEncoder();

export class TerminalConsole {
  // `screen.write(data, fd)` shows bytes (with the stream they were written
  // to) or text (the echo); `waiting(true)` is called when a request of the
  // program starts to wait for input, `waiting(false)` when it goes on.
  constructor(screen, { waiting = () => {} } = {}) {
    this.screen = screen;
    this.told = waiting;
    this.line = [];            // the line being typed: one string per character
    this.ending = false;       // Ctrl-Z typed at the start of the line
    this.queue = [];           // bytes handed to the program and not yet read
    this.ends = 0;             // ends of input handed over and not yet read
    this.interrupted = false;  // an interruption no request has answered yet
    this.waiter = null;        // the request that waits: { go, fail }
    this.afterCr = false;
    this.open = true;          // false once the program has ended
  }

  // --- the keyboard ---------------------------------------------------------

  // What the terminal hands over for keys and pastes.
  type(data) {
    if (!this.open) {
      return;
    }
    if (data.startsWith("\x1b")) {
      return;  // arrows, function keys: no editing beyond Backspace
    }
    for (const c of data) {
      this.key(c);
    }
    this.wake();
  }

  key(c) {
    const afterCr = this.afterCr;
    this.afterCr = c === "\r";
    if (c === "\n" && afterCr) {
      return;  // the LF of a pasted CR LF
    }
    if (c === "\r" || c === "\n") {
      this.enter();
    } else if (c === ctrl.c) {
      this.interrupt();
    } else if (c === ctrl.d) {
      if (this.line.length === 0 && !this.ending) {
        this.ends++;
      } else {
        this.handOver("");
      }
    } else if (c === ctrl.z) {
      if (this.line.length === 0 && !this.ending) {
        this.ending = true;
        this.screen.write("^Z");
      }
    } else if (backspaces.has(c)) {
      this.erase();
    } else if (c >= " " || c === "\t") {
      if (!this.ending) {
        this.line.push(c);
        this.screen.write(c);
      }
    }
  }

  enter() {
    this.screen.write("\r\n");
    if (this.ending) {
      this.ending = false;
      this.ends++;
      return;
    }
    this.handOver("\r\n");
  }

  handOver(lineEnd) {
    const text = this.line.join("") + lineEnd;
    this.line = [];
    if (text.length > 0) {
      this.queue.push(...encoder.encode(text));
    }
  }

  erase() {
    if (this.ending) {
      this.ending = false;
      this.screen.write("\b\b  \b\b");
    } else if (this.line.length > 0) {
      this.line.pop();
      this.screen.write("\b \b");
    }
  }

  interrupt() {
    this.screen.write("^C");
    this.line = [];
    this.ending = false;
    this.queue = [];
    this.ends = 0;
    this.interrupted = true;
  }

  wake() {
    const w = this.waiter;
    if (w !== null && (this.interrupted || this.queue.length > 0 || this.ends > 0)) {
      this.waiter = null;
      this.told(false);
      w.go();
    }
  }

  // Whether a request of the program waits for input.
  get waiting() {
    return this.waiter !== null;
  }

  // Ends the console's part in a run: later keys are not the program's.
  close() {
    this.open = false;
    this.waiter = null;
  }

  // Stops the run: the request that waits fails with `reason` (which
  // unwinds a program suspended in it), and later requests are refused.
  stop(reason) {
    const w = this.waiter;
    this.close();
    w?.fail(reason);
  }

  // --- the program's requests -----------------------------------------------

  // Answers `answer()` once input or an interruption is there.
  whenReady(answer) {
    if (this.interrupted || this.queue.length > 0 || this.ends > 0) {
      return answer();
    }
    if (!this.open) {
      return { errno: errno.IO };
    }
    return new Promise((resolve, reject) => {
      this.waiter = { go: () => resolve(answer()), fail: reject };
      this.told(true);
    });
  }

  takeInterruption() {
    if (!this.interrupted) {
      return false;
    }
    this.interrupted = false;
    return true;
  }

  read(capacity) {
    return this.whenReady(() => {
      if (this.takeInterruption()) {
        return { errno: errno.INTR };
      }
      if (this.queue.length > 0) {
        return { bytes: Uint8Array.from(this.queue.splice(0, capacity)) };
      }
      this.ends--;
      return { bytes: new Uint8Array(0) };
    });
  }

  readable(wait) {
    if (!wait) {
      return this.queue.length > 0 || this.ends > 0;
    }
    return this.whenReady(() => (this.takeInterruption() ? { errno: errno.INTR } : true));
  }

  write(fd, bytes) {
    if (!this.open) {
      return { errno: errno.IO };
    }
    if (this.takeInterruption()) {
      return { errno: errno.INTR };
    }
    this.screen.write(bytes, fd);
    return { count: bytes.length };
  }

  kind() {
    return "terminal";
  }
}
