// The few WASI calls the programs import, over a console of the caller's:
// args_get, args_sizes_get, fd_fdstat_get, fd_read, fd_write, poll_oneoff and
// proc_exit. The page runs a program with it (on its own thread, the waits
// suspended by JSPI, or in a Worker that blocks in Atomics.wait), and the
// tests over a scripted console.
//
// A console answers, at once or with a promise (JSPI only):
//   read(capacity)     -> { bytes }  (none: the end of the input) or { errno }
//   write(fd, bytes)   -> { count } or { errno }
//   readable(wait)     -> true when input is there to read (bytes or the end);
//                         with `wait`, answers only once it is, or { errno }
//   kind(fd)           -> "terminal", "file" or "pipe"
// An interruption (Ctrl-C) is the answer { errno: errno.INTR } to the request
// that waits, or to the next one.

export const errno = Object.freeze({
  SUCCESS: 0,
  AGAIN: 6,
  BADF: 8,
  INTR: 27,
  INVAL: 28,
  IO: 29,
  NOSPC: 51,
  PIPE: 64,
});

// What proc_exit throws to end the run; the caller catches it for the code.
export class Exit extends Error {
  constructor(code) {
    super(`exit ${code}`);
    this.code = code;
  }
}

const filetype = { terminal: 2, file: 4, pipe: 0 };  // character device, regular file, unknown
const rights = { seek: 1n << 2n, tell: 1n << 5n, read: 1n << 1n, write: 1n << 6n, poll: 1n << 27n };
const eventtype = { clock: 0, fd_read: 1, fd_write: 2 };

// Applies `f` to a value now, or once the promise of it settles.
const then = (value, f) => (value instanceof Promise ? value.then(f) : f(value));

// The import object of a module run with `args` over `console`. `memory()`
// gives the module's memory once it is instantiated. Where `suspending` is
// given (JSPI's WebAssembly.Suspending), the calls that may wait are wrapped
// with it.
export function wasiImports(memory, console, args, suspending) {
  const encoder = new TextEncoder();
  const argv = args.map((a) => encoder.encode(`${a}\0`));
  const view = () => new DataView(memory().buffer);
  const bytes = () => new Uint8Array(memory().buffer);

  // The iovecs at `iovs`: [address, length] pairs.
  const vectors = (iovs, count) => {
    const v = view();
    const out = [];
    for (let k = 0; k < count; k++) {
      out.push([v.getUint32(iovs + 8 * k, true), v.getUint32(iovs + 8 * k + 4, true)]);
    }
    return out;
  };

  const calls = {
    args_sizes_get(count, size) {
      const v = view();
      v.setUint32(count, argv.length, true);
      v.setUint32(size, argv.reduce((n, a) => n + a.length, 0), true);
      return errno.SUCCESS;
    },
    args_get(pointers, text) {
      const v = view();
      let at = text;
      argv.forEach((a, k) => {
        v.setUint32(pointers + 4 * k, at, true);
        bytes().set(a, at);
        at += a.length;
      });
      return errno.SUCCESS;
    },
    fd_fdstat_get(fd, stat) {
      if (fd > 2) {
        return errno.BADF;
      }
      const kind = console.kind(fd);
      const v = view();
      v.setUint8(stat, filetype[kind]);
      v.setUint16(stat + 2, 0, true);
      let base = (fd === 0 ? rights.read : rights.write) | rights.poll;
      if (kind === "file") {
        base |= rights.seek | rights.tell;
      }
      v.setBigUint64(stat + 8, base, true);
      v.setBigUint64(stat + 16, 0n, true);
      return errno.SUCCESS;
    },
    fd_read(fd, iovs, count, done) {
      if (fd !== 0) {
        return errno.BADF;
      }
      const [[at, capacity] = [0, 0]] = vectors(iovs, count).filter(([, n]) => n > 0);
      return then(console.read(capacity), (r) => {
        if (r.errno !== undefined) {
          return r.errno;
        }
        const n = Math.min(r.bytes.length, capacity);
        bytes().set(r.bytes.subarray(0, n), at);
        view().setUint32(done, n, true);
        return errno.SUCCESS;
      });
    },
    fd_write(fd, iovs, count, done) {
      if (fd !== 1 && fd !== 2) {
        return errno.BADF;
      }
      const parts = vectors(iovs, count).map(([at, n]) => bytes().slice(at, at + n));
      const all = new Uint8Array(parts.reduce((n, p) => n + p.length, 0));
      parts.reduce((at, p) => (all.set(p, at), at + p.length), 0);
      return then(console.write(fd, all), (r) => {
        if (r.errno !== undefined) {
          return r.errno;
        }
        view().setUint32(done, r.count, true);
        return errno.SUCCESS;
      });
    },
    poll_oneoff(subscriptions, events, count, done) {
      const v = view();
      const subs = [];
      for (let k = 0; k < count; k++) {
        const s = subscriptions + 48 * k;
        subs.push({
          userdata: v.getBigUint64(s, true),
          tag: v.getUint8(s + 8),
          fd: v.getUint32(s + 16, true),
          timeout: v.getBigUint64(s + 24, true),
        });
      }
      if (subs.length === 0) {
        return errno.INVAL;
      }
      // Output is always ready; input when the console says so. A clock
      // (the host asks with a timeout of 0) fires when nothing else is ready.
      const reading = subs.filter((s) => s.tag === eventtype.fd_read && s.fd === 0);
      const clock = subs.find((s) => s.tag === eventtype.clock);
      const answer = (inputReady) => {
        const fired = subs.filter(
          (s) => s.tag === eventtype.fd_write || (s.tag === eventtype.fd_read && inputReady));
        const list = fired.length > 0 || clock === undefined ? fired : [clock];
        const w = view();
        list.forEach((s, k) => {
          const e = events + 32 * k;
          w.setBigUint64(e, s.userdata, true);
          w.setUint16(e + 8, s.tag !== eventtype.clock && s.fd > 2 ? errno.BADF : 0, true);
          w.setUint8(e + 10, s.tag);
          w.setBigUint64(e + 16, 0n, true);
          w.setUint16(e + 24, 0, true);
        });
        w.setUint32(done, list.length, true);
        return errno.SUCCESS;
      };
      if (reading.length === 0 || subs.some((s) => s.tag === eventtype.fd_write)) {
        return answer(false);
      }
      const wait = clock === undefined;
      return then(console.readable(wait), (r) => (r.errno !== undefined ? r.errno : answer(r)));
    },
    proc_exit(code) {
      throw new Exit(code);
    },
  };

  if (suspending) {
    for (const name of ["fd_read", "fd_write", "poll_oneoff"]) {
      calls[name] = new suspending(calls[name]);
    }
  }
  return { wasi_snapshot_preview1: calls };
}

// Runs a compiled module to its end over `console`; the exit code. With JSPI
// (`jspi` true) the run is asynchronous and the console may answer with
// promises; without, the console answers at once (blocking, in a Worker).
export function runModule(module, console, args, { jspi = false } = {}) {
  let instance;
  const imports = wasiImports(() => instance.exports.memory, console, args,
                              jspi ? WebAssembly.Suspending : undefined);
  const exitCode = (e) => {
    if (e instanceof Exit) {
      return e.code;
    }
    throw e;
  };
  if (jspi) {
    return WebAssembly.instantiate(module, imports).then((i) => {
      instance = i;
      return WebAssembly.promising(instance.exports._start)().then(() => 0, exitCode);
    });
  }
  instance = new WebAssembly.Instance(module, imports);
  try {
    instance.exports._start();
    return 0;
  } catch (e) {
    return exitCode(e);
  }
}
