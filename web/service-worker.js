// The page's service worker (web/finish-site.mjs puts `version` and `files`,
// this build's, in front of it). It keeps the site's files, so that a page
// loaded once runs offline, and it gives the site's own responses the
// cross-origin isolation headers, so that the Worker mode runs where the
// server sends none (a plain static host). A new build is a new worker with
// a cache of its own: a page never mixes the files of two builds.
const cacheName = `console-programs-${version}`;
const scope = new URL("./", self.location.href);
const own = new Set(files.map((f) => new URL(f, scope).href));
const opened = caches.open(cacheName);

// Kept with the isolation headers already given, so that a kept file goes
// to the page as the cache holds it, not copied through this worker.
async function isolated(response) {
  const headers = new Headers(response.headers);
  headers.set("Cross-Origin-Opener-Policy", "same-origin");
  headers.set("Cross-Origin-Embedder-Policy", "require-corp");
  headers.set("Cross-Origin-Resource-Policy", "same-origin");
  return new Response(await response.blob(), { status: response.status, statusText: response.statusText, headers });
}

self.addEventListener("install", (event) => {
  event.waitUntil((async () => {
    const cache = await opened;
    await Promise.all([...own].map(async (file) => {
      const response = await fetch(file, { cache: "no-cache" });
      if (!response.ok) {
        throw new Error(`${file}: ${response.status}`);
      }
      await cache.put(file, await isolated(response));
    }));
    await self.skipWaiting();
  })());
});

self.addEventListener("activate", (event) => {
  event.waitUntil((async () => {
    for (const name of await caches.keys()) {
      if (name.startsWith("console-programs-") && name !== cacheName) {
        await caches.delete(name);
      }
    }
    await self.clients.claim();
  })());
});

// The site's file a request names: the address without its query (the page
// takes ?mode=), a folder's index.html for a folder.
function fileOf(request) {
  const url = new URL(request.url);
  url.search = "";
  url.hash = "";
  if (url.pathname.endsWith("/")) {
    url.pathname += "index.html";
  }
  return url.href;
}

async function answer(request) {
  const file = fileOf(request);
  const cache = await opened;
  const kept = await cache.match(file);
  if (kept !== undefined) {
    return kept;
  }
  const response = await isolated(await fetch(request));
  if (response.ok && own.has(file)) {
    await cache.put(file, response.clone());
  }
  return response;
}

self.addEventListener("fetch", (event) => {
  const { request } = event;
  if (request.method === "GET" && new URL(request.url).origin === self.location.origin) {
    event.respondWith(answer(request));
  }
});
