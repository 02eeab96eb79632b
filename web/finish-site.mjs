#!/usr/bin/env node
// The last step of the site's build: the page's own modules joined into its
// module (web/bundle.mjs), the modules left named in its head, its early
// script and its stylesheets written into it, the service worker, named for
// this build's files (so that a browser which keeps an older site takes the
// new one whole), and a .br and a .gz beside every file, which a server that
// knows them (web/serve.mjs) sends to a browser that takes them.
//   node web/finish-site.mjs build-web/site
import { createHash } from "node:crypto";
import { readFileSync, readdirSync, rmSync, statSync, writeFileSync } from "node:fs";
import { dirname, join, relative, sep } from "node:path";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, constants, gzipSync } from "node:zlib";
import { joined } from "./bundle.mjs";

const site = process.argv[2];
const here = dirname(fileURLToPath(import.meta.url));
const packed = /\.(br|gz)$/;
// The page's module script, in its head.
const moduleScript = /<script type="module" src="([^"]+)"><\/script>/;

function files(dir) {
  return readdirSync(dir, { withFileTypes: true }).flatMap((e) => {
    const path = join(dir, e.name);
    return e.isDirectory() ? files(path) : e.isFile() ? [path] : [];
  });
}

// Packed copies of files no longer in the site go with them.
for (const f of files(site).filter((f) => packed.test(f))) {
  try {
    statSync(f.replace(packed, ""));
  } catch {
    rmSync(f);
  }
}

// The page's module with the site's own modules it imports joined in: one
// request and one script where there were seven; and so the Worker's module
// (worker.mjs), which the Worker mode starts. The terminal's library stays
// the file npm gives.
const library = new Set(["xterm/xterm.mjs"]);
function joinModules(module) {
  let before;
  try {
    before = readFileSync(join(site, module), "utf8");
  } catch {
    return;  // a site without it
  }
  const after = joined(module, (m) => readFileSync(join(site, m), "utf8"), (m) => library.has(m));
  if (after !== before) {
    writeFileSync(join(site, module), after);
  }
}
const pageModule = moduleScript.exec(readFileSync(join(site, "index.html"), "utf8"));
if (pageModule !== null) {
  joinModules(pageModule[1]);
}
joinModules("worker.mjs");

// The modules the page still imports, each named in its head (<link
// rel="modulepreload">), so that the browser fetches and compiles them all at
// once rather than one import deeper at a time: the static imports below its
// module script.
function preloaded(page) {
  const html = readFileSync(page, "utf8");
  const entry = moduleScript.exec(html);
  if (entry === null) {
    return;
  }
  const seen = new Set();
  const walk = (file) => {
    const text = readFileSync(join(site, file), "utf8");
    for (const [, specifier] of text.matchAll(/^import\s+(?:[^;]*?\s+from\s+)?"(\.[^"]+)";/gm)) {
      const named = relative(site, join(site, dirname(file), specifier)).split(sep).join("/");
      if (!seen.has(named)) {
        seen.add(named);
        walk(named);
      }
    }
  };
  walk(entry[1]);
  // The largest first: it is the one the page waits for on a slow network.
  const size = (m) => statSync(join(site, m)).size;
  const links = [entry[1], ...seen].sort((a, b) => size(b) - size(a) || (a < b ? -1 : 1))
    .filter((m) => !html.includes(`<link rel="modulepreload" href="${m}">`))
    .map((m) => `<link rel="modulepreload" href="${m}">\n`).join("");
  if (links !== "") {
    writeFileSync(page, html.replace(entry[0], `${links}${entry[0]}`));
  }
}
preloaded(join(site, "index.html"));

// The early script (early.js) written into the page rather than named by it,
// so that the program's module is asked for as the page is read, not one
// round trip later.
function inlined(page) {
  const html = readFileSync(page, "utf8");
  const tag = '<script src="early.js"></script>';
  if (html.includes(tag)) {
    const text = readFileSync(join(site, "early.js"), "utf8");
    writeFileSync(page, html.replace(tag, () => `<script>\n${text}</script>`));
  }
}
inlined(join(site, "index.html"));

// The page's stylesheets written into it as well: its scripts wait for them,
// and each was one more request. A sheet that names other files (url(),
// @import) stays a file, since its addresses are relative to its own.
function stylesInlined(page) {
  const html = readFileSync(page, "utf8");
  const written = html.replace(/<link rel="stylesheet" href="([^":]+)">/g, (tag, href) => {
    const text = readFileSync(join(site, href), "utf8");
    return /url\(|@import|<\/style/i.test(text) ? tag : `<style>\n${text.replace(/\n*$/, "\n")}</style>`;
  });
  if (written !== html) {
    writeFileSync(page, written);
  }
}
stylesInlined(join(site, "index.html"));

const worker = "service-worker.js";
const own = files(site).filter((f) => !packed.test(f) && relative(site, f) !== worker).sort();
const version = createHash("sha256");
for (const f of own) {
  version.update(relative(site, f)).update("\0").update(readFileSync(f));
}
const names = own.map((f) => relative(site, f).split(sep).join("/"));
const made =
  `// Made by web/finish-site.mjs from web/service-worker.js for this build.\n` +
  `const version = ${JSON.stringify(version.digest("hex").slice(0, 16))};\n` +
  `const files = ${JSON.stringify(names)};\n` +
  readFileSync(join(here, "service-worker.js"), "utf8");
let before = null;
try {
  before = readFileSync(join(site, worker), "utf8");
} catch {
  // the first build
}
if (before !== made) {
  writeFileSync(join(site, worker), made);
}

const newer = (a, b) => {
  try {
    return statSync(a).mtimeMs > statSync(b).mtimeMs;
  } catch {
    return false;
  }
};
for (const f of [...own, join(site, worker)]) {
  if (newer(`${f}.br`, f) || newer(`${f}.gz`, f)) {
    continue;  // packed since the file last changed
  }
  const data = readFileSync(f);
  const br = brotliCompressSync(data, {
    params: { [constants.BROTLI_PARAM_QUALITY]: 11, [constants.BROTLI_PARAM_SIZE_HINT]: data.length },
  });
  const gz = gzipSync(data, { level: 9 });
  // Where packing gains nothing, the file goes as it is.
  for (const [suffix, body] of [[".br", br], [".gz", gz]]) {
    if (body.length < data.length) {
      writeFileSync(`${f}${suffix}`, body);
    } else {
      rmSync(`${f}${suffix}`, { force: true });
    }
  }
}
