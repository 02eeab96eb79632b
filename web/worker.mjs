// A program run in a Worker, for browsers without JSPI (and for Node at a
// terminal, where its main thread must stay free for Ctrl-C): each WASI
// request is handed to the console of the page (or of Node's main thread)
// and the Worker blocks in Atomics.wait on a SharedArrayBuffer until it has
// been answered (which in a browser needs the page to be cross-origin
// isolated).
import { runModule } from "./wasi.mjs";

const capacity = 1 << 16;
// A browser's Worker, or Node's worker thread.
const port = globalThis.self ?? (await import("node:worker_threads")).parentPort;

port.addEventListener("message", ({ data: { module, args, shared } }) => {
  const control = new Int32Array(shared, 0, 2);  // [answered, result]
  const data = new Uint8Array(shared, 8, capacity);
  // One request to the page; its answer: a count, a flag or -errno.
  const ask = (request, transfer = []) => {
    Atomics.store(control, 0, 0);
    port.postMessage(request, transfer);
    Atomics.wait(control, 0, 0);
    return Atomics.load(control, 1);
  };
  const console = {
    read(n) {
      const r = ask({ op: "read", capacity: Math.min(n, capacity) });
      return r < 0 ? { errno: -r } : { bytes: data.slice(0, r) };
    },
    write(fd, bytes) {
      const r = ask({ op: "write", fd, bytes }, [bytes.buffer]);
      return r < 0 ? { errno: -r } : { count: r };
    },
    readable(wait) {
      const r = ask({ op: "readable", wait });
      return r < 0 ? { errno: -r } : r === 1;
    },
    kind() {
      return "terminal";
    },
  };
  let code;
  try {
    code = runModule(module, console, args);
  } catch (e) {
    port.postMessage({ op: "failed", message: String(e) });
    return;
  }
  port.postMessage({ op: "exit", code });
});
