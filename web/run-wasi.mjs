#!/usr/bin/env node
// Runs one of the programs built as WebAssembly with this process's standard
// streams and exit code, so that scripts and the end-to-end drivers use it as
// they use a native program:
//
//   node web/run-wasi.mjs build-web/bin/primediv.wasm
//   printf '12\r\n5\r\n' | node web/run-wasi.mjs build-web/bin/primediv.wasm
//
// argv[0] of the program is its name: the file's name without its directory
// and without ".wasm". Node's own WASI does the reading and writing on the
// real descriptors 0, 1 and 2, so pipes, files, /dev/null and /dev/full
// behave as they do for a native program. Node's notice that WASI is
// experimental is not shown: standard error is the program's.
//
// At a terminal the program runs in a worker thread instead, its requests
// answered here, so that this thread is free to take Ctrl-C (SIGINT) and
// hand it to the program as the interruption: EINTR for the request that
// waits, or the next one. Output that waits for its reader waits in the
// system, never in a loop, and every stream's open description (shared with
// the processes that started this one) keeps its mode: blocking or not.
import { fstatSync, readFileSync, writeSync } from "node:fs";
import { Socket } from "node:net";
import { basename } from "node:path";
import { WriteStream, isatty } from "node:tty";
import { Worker } from "node:worker_threads";

import { answering, sharedSize } from "./worker-bridge.mjs";

const path = process.argv[2];
if (path === undefined || process.argv.length > 3) {
  writeSync(2, "usage: node web/run-wasi.mjs PROGRAM.wasm\n");
  process.exit(2);
}

const emitWarning = process.emitWarning;
process.emitWarning = (warning, ...rest) => {
  const type = typeof rest[0] === "string" ? rest[0] : rest[0]?.type;
  if (type !== "ExperimentalWarning") {
    emitWarning.call(process, warning, ...rest);
  }
};
const { WASI } = await import("node:wasi");

// A message of the runner's own, on standard error. (Through process.stderr
// a pipe there would be made non-blocking for every process that shares it.)
function say(message) {
  try {
    writeSync(2, `run-wasi: ${message}\n`);
  } catch {
    // Nowhere to say it.
  }
}

let module;
try {
  module = await WebAssembly.compile(readFileSync(path));
} catch (e) {
  say(`${path}: ${e.message}`);
  process.exit(127);
}
const name = basename(path).replace(/\.wasm$/, "");
if (isatty(0)) {
  atTerminal(module, name);
} else {
  const code = await withNodeWasi(module, name);
  process.exitCode = code;
}

async function withNodeWasi(module, name) {
  const wasi = new WASI({
    version: "preview1",
    args: [name],
    env: {},
    returnOnExit: true,
    stdin: 0,
    stdout: 1,
    stderr: 2,
  });
  // (Node 18 has no wasi.getImportObject().)
  const instance = await WebAssembly.instantiate(module, { wasi_snapshot_preview1: wasi.wasiImport });
  return wasi.start(instance);
}

// The console of a program at a terminal: the terminal's own line
// discipline (echo, editing, Ctrl-D) is the system's; Ctrl-C comes as SIGINT.
function atTerminal(module, name) {
  const wasiErrno = { EAGAIN: 6, EBADF: 8, EINTR: 27, EIO: 29, ENOSPC: 51, EPIPE: 64 };
  const refused = (e) => ({ errno: wasiErrno[e.code] ?? wasiErrno.EIO });
  let interrupted = false;
  let waiting = null;  // the read that waits, called when it can go on
  // What the terminal has handed over: lines, and then perhaps its end.
  // (Read on the event loop, not by a thread that would block the exit.)
  const typed = [];
  let ended = false;
  const wake = () => {
    const w = waiting;
    waiting = null;
    w?.();
  };
  process.stdin.on("data", (b) => {
    typed.push(b);
    wake();
  });
  process.stdin.on("end", () => {
    ended = true;
    wake();
  });
  const take = (capacity) => {
    if (interrupted) {
      interrupted = false;
      return { errno: wasiErrno.EINTR };
    }
    if (typed.length > 0) {
      const first = typed[0];
      if (first.length > capacity) {
        typed[0] = first.subarray(capacity);
        return { bytes: first.subarray(0, capacity) };
      }
      typed.shift();
      return { bytes: first };
    }
    return ended ? { bytes: new Uint8Array(0) } : null;
  };
  // A stream found non-blocking: its bytes go through a stream of Node's,
  // which waits in the event loop until the reader takes them and leaves
  // the description non-blocking, as it was. The interruption that comes
  // meanwhile answers the next request, as for a blocking stream.
  const streams = [];
  const whenTaken = (fd, bytes) => {
    if (streams[fd] === undefined) {
      streams[fd] = isatty(fd) ? new WriteStream(fd) : new Socket({ fd, readable: false });
      streams[fd].on("error", () => {});  // answered to the write instead
    }
    const stream = streams[fd];
    return new Promise((resolve) => {
      stream.write(bytes, (e) => {
        if (e) {
          streams[fd] = undefined;
          resolve(refused(e));
        } else {
          resolve({ count: bytes.length });
        }
      });
    });
  };
  const console = {
    read(capacity) {
      return take(capacity) ?? new Promise((resolve) => {
        waiting = () => resolve(take(capacity));
      });
    },
    write(fd, bytes) {
      if (interrupted) {
        interrupted = false;
        return { errno: wasiErrno.EINTR };
      }
      try {
        // A blocking stream waits for its reader here, in the system.
        return { count: writeSync(fd, bytes) };
      } catch (e) {
        return e.code === "EAGAIN" ? whenTaken(fd, bytes) : refused(e);
      }
    },
    readable(wait) {
      if (interrupted) {
        interrupted = false;
        return { errno: wasiErrno.EINTR };
      }
      if (typed.length > 0 || ended) {
        return true;
      }
      return wait ? new Promise((resolve) => {
        waiting = () => resolve(console.readable(true));
      }) : false;
    },
    kind(fd) {
      if (isatty(fd)) {
        return "terminal";
      }
      try {
        return fstatSync(fd).isFile() ? "file" : "pipe";
      } catch {
        return "pipe";
      }
    },
  };
  // As the terminal drops what was typed ahead, so does the queue.
  let sawInterruption = false;
  process.on("SIGINT", () => {
    sawInterruption = true;
    typed.length = 0;
    interrupted = true;
    wake();
  });
  // The worker's own standard output and error stay apart from this
  // process's: piped into process.stdout, a pipe there would be made
  // non-blocking. (The program writes through `console`.)
  const worker = new Worker(new URL("./worker.mjs", import.meta.url), { stdout: true, stderr: true });
  const shared = new SharedArrayBuffer(sharedSize);
  // The end of the run ends the process, whatever read is still pending.
  const handle = answering(console, shared, {
    ended: (code) => {
      // A program that does not catch the interruption ends as the system
      // ends it: by the signal itself, as a native one would.
      if (code === 130 && sawInterruption) {
        process.removeAllListeners("SIGINT");
        process.kill(process.pid, "SIGINT");
        return;
      }
      process.exit(code);
    },
    failed: (message) => {
      say(message);
      process.exit(127);
    },
  });
  worker.on("message", handle);
  worker.on("error", (e) => {
    say(e.message);
    process.exit(127);
  });
  worker.postMessage({ module, args: [name], shared });
}
