// The page's side (or Node's main thread's) of a program run in a Worker
// (worker.mjs): the Worker blocks in Atomics.wait on a SharedArrayBuffer
// while this side answers its request from `console`, which may take its
// time (a promise).
export const sharedSize = 8 + (1 << 16);  // [answered, result] and the bytes read

// A handler for the Worker's messages; `ended(code)` or `failed(message)`
// is called at the end of the run.
export function answering(console, shared, { ended, failed }) {
  const control = new Int32Array(shared, 0, 2);
  const data = new Uint8Array(shared, 8);
  const answer = (result) => {
    Atomics.store(control, 1, result);
    Atomics.store(control, 0, 1);
    Atomics.notify(control, 0);
  };
  const handle = async (request) => {
    if (request.op === "exit") {
      ended(request.code);
    } else if (request.op === "failed") {
      failed(request.message);
    } else if (request.op === "read") {
      const r = await console.read(request.capacity);
      if (r.bytes) {
        data.set(r.bytes);
      }
      answer(r.errno ? -r.errno : r.bytes.length);
    } else if (request.op === "write") {
      const r = await console.write(request.fd, request.bytes);
      answer(r.errno ? -r.errno : r.count);
    } else if (request.op === "readable") {
      const r = await console.readable(request.wait);
      answer(r.errno ? -r.errno : r ? 1 : 0);
    }
  };
  // A request that fails because the run was stopped (the console is
  // closed, its Worker ended) gets no answer.
  return (request) => handle(request).catch((e) => {
    if (console.open !== false) {
      throw e;
    }
  });
}
