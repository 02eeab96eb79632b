#!/usr/bin/env node
// Serves a folder (build-web/site/) on 127.0.0.1 with the headers that make
// the page cross-origin isolated, so that its Worker mode can block on a
// SharedArrayBuffer; prints the URL.
//   node web/serve.mjs build-web/site [PORT]      (PORT 0: any free one)
//
// It gives nothing away: it answers GET and HEAD only, to a Host that names
// the loopback address (a page elsewhere cannot reach it by a name of its
// own), and serves only regular files whose real path lies under the folder
// (a symbolic link out of it is not followed). Bodies go compressed where the
// build left a .br or .gz beside the file and the browser takes it, with an
// ETag from the content, so that a return visit costs a 304 per file.
import { createHash } from "node:crypto";
import { createServer } from "node:http";
import { readFile, realpath, stat } from "node:fs/promises";
import { extname, join, resolve, sep } from "node:path";
import { fileURLToPath } from "node:url";

const types = {
  ".html": "text/html; charset=utf-8",
  ".mjs": "text/javascript; charset=utf-8",
  ".js": "text/javascript; charset=utf-8",
  ".css": "text/css; charset=utf-8",
  ".wasm": "application/wasm",
  ".json": "application/json",
  ".cpp": "text/plain; charset=utf-8",
  ".png": "image/png",
};

// The encodings the build leaves beside a file, best first.
const encodings = [["br", ".br"], ["gzip", ".gz"]];

function accepted(header) {
  const taken = new Set();
  for (const part of String(header ?? "").split(",")) {
    const [name, ...params] = part.trim().toLowerCase().split(";");
    const q = params.map((p) => p.trim()).find((p) => p.startsWith("q="));
    if (name !== "" && !(q !== undefined && Number(q.slice(2)) === 0)) {
      taken.add(name);
    }
  }
  return taken;
}

const loopbackHost = /^(127\.0\.0\.1|localhost|\[::1\])(:\d+)?$/i;

// The real path of `path` if it is a regular file under `root` (itself a
// real path), else null.
async function fileUnder(root, path) {
  try {
    const real = await realpath(path);
    if (!real.startsWith(root + sep)) {
      return null;
    }
    const s = await stat(real);
    return s.isFile() ? { real, s } : null;
  } catch {
    return null;
  }
}

export async function siteServer(folder) {
  const root = await realpath(resolve(folder));
  // One read per file version: the body and its ETag, by path, size and time.
  const bodies = new Map();
  async function body(file) {
    const key = `${file.real}\0${file.s.size}\0${file.s.mtimeMs}`;
    let b = bodies.get(file.real);
    if (b === undefined || b.key !== key) {
      const data = await readFile(file.real);
      b = { key, data, tag: createHash("sha256").update(data).digest("base64url").slice(0, 22) };
      bodies.set(file.real, b);
    }
    return b;
  }

  return createServer(async (request, response) => {
    const headers = {
      "Cross-Origin-Opener-Policy": "same-origin",
      "Cross-Origin-Embedder-Policy": "require-corp",
      "Cross-Origin-Resource-Policy": "same-origin",
      "X-Content-Type-Options": "nosniff",
    };
    const refuse = (status, more = {}) => response.writeHead(status, { ...headers, ...more }).end();
    if (request.method !== "GET" && request.method !== "HEAD") {
      refuse(405, { Allow: "GET, HEAD" });
      return;
    }
    if (!loopbackHost.test(request.headers.host ?? "")) {
      refuse(421);
      return;
    }
    let path;
    try {
      path = decodeURIComponent(new URL(request.url, "http://x").pathname);
    } catch {
      refuse(400);
      return;
    }
    const wanted = resolve(join(root, path.endsWith("/") ? `${path}index.html` : path));
    const file = path.includes("\0") ? null : await fileUnder(root, wanted);
    if (file === null) {
      refuse(404);
      return;
    }
    const taken = accepted(request.headers["accept-encoding"]);
    let chosen = { encoding: null, file };
    for (const [encoding, suffix] of encodings) {
      const packed = taken.has(encoding) ? await fileUnder(root, `${file.real}${suffix}`) : null;
      if (packed !== null) {
        chosen = { encoding, file: packed };
        break;
      }
    }
    const b = await body(chosen.file);
    const tag = `"${b.tag}${chosen.encoding ? `-${chosen.encoding}` : ""}"`;
    Object.assign(headers, {
      "Content-Type": types[extname(file.real)] ?? "application/octet-stream",
      "Cache-Control": "no-cache",
      ETag: tag,
      Vary: "Accept-Encoding",
    });
    if (chosen.encoding) {
      headers["Content-Encoding"] = chosen.encoding;
    }
    const known = String(request.headers["if-none-match"] ?? "").split(",").map((t) => t.trim().replace(/^W\//, ""));
    if (known.includes(tag) || known.includes("*")) {
      response.writeHead(304, headers).end();
      return;
    }
    headers["Content-Length"] = b.data.length;
    response.writeHead(200, headers);
    response.end(request.method === "HEAD" ? undefined : b.data);
  });
}

if (process.argv[1] && resolve(process.argv[1]) === fileURLToPath(import.meta.url)) {
  const server = await siteServer(process.argv[2] ?? ".");
  server.listen(Number(process.argv[3] ?? 8022), "127.0.0.1", () => {
    process.stdout.write(`http://127.0.0.1:${server.address().port}/\n`);
  });
}
