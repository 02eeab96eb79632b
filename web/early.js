// What the page starts before its modules have loaded: the module of the
// program its address names (#rowsort), fetched and compiled while the
// terminal's script loads (page.mjs takes it from window.consoleEarly), and
// the page's service worker (service-worker.js), which keeps the site for
// offline use and gives its responses the cross-origin isolation headers.
// Where the page needs those for its Worker mode (no JSPI here, or
// ?mode=worker) and the server sent none, the page loads once more under the
// worker; otherwise the worker starts once the page has loaded, so that it
// takes nothing from the page's first load.
(() => {
  // A program's module, compiled as it arrives where the server names its
  // type (a static host may not), else once it has all arrived.
  const load = (name) => fetch(`bin/${name}.wasm`).then((r) => {
    if (!r.ok) {
      throw new Error(`bin/${name}.wasm: ${r.status}`);
    }
    const streams = typeof WebAssembly.compileStreaming === "function" &&
                    r.headers.get("Content-Type")?.trim().toLowerCase() === "application/wasm";
    return streams ? WebAssembly.compileStreaming(r) : r.arrayBuffer().then((b) => WebAssembly.compile(b));
  });
  const early = new Map();
  const named = location.hash.slice(1);
  if (/^[a-z]+$/.test(named) && typeof WebAssembly === "object") {
    early.set(named, load(named));
    early.get(named).catch(() => {});  // the page reports it, if it runs the program
  }
  window.consoleEarly = {
    // The compiled module of `name`: the one started here, once; else a new one.
    take(name) {
      const m = early.get(name) ?? load(name);
      early.delete(name);
      return m;
    },
  };

  if (!("serviceWorker" in navigator) || !window.isSecureContext) {
    return;
  }
  const start = () => navigator.serviceWorker.register("service-worker.js");
  const asked = new URLSearchParams(location.search).get("mode");
  const jspi = typeof WebAssembly === "object" && typeof WebAssembly.Suspending === "function";
  const needed = !window.crossOriginIsolated && (asked === "worker" || (asked !== "jspi" && !jspi));
  const reloaded = "console-programs-reloaded-for-isolation";
  if (!needed) {
    // The mark of a reload for isolation goes once the page has loaded: the
    // first use of the session's storage takes the browser some milliseconds.
    addEventListener("load", () => setTimeout(() => {
      sessionStorage.removeItem(reloaded);
      start().catch(() => {});
    }, 1000));
    return;
  }
  if (navigator.serviceWorker.controller !== null || sessionStorage.getItem(reloaded) !== null) {
    // Under the worker and still not isolated: this browser does not isolate
    // a page that way (the page's note says what runs it).
    document.documentElement.dataset.isolation = "refused";
    return;
  }
  document.documentElement.dataset.isolation = "starting";
  start().then(() => navigator.serviceWorker.ready).then(() => {
    sessionStorage.setItem(reloaded, "1");
    location.reload();
  }, () => {
    document.documentElement.dataset.isolation = "refused";
  });
})();
