// web/serve.mjs over a small site of its own, and the site's last build step
// (web/finish-site.mjs): what the server refuses, and the packed bodies and
// validators it sends.
//   node --test web/tests/
import assert from "node:assert/strict";
import { execFileSync } from "node:child_process";
import { mkdirSync, mkdtempSync, readFileSync, rmSync, symlinkSync, utimesSync, writeFileSync } from "node:fs";
import { request } from "node:http";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { after, before, describe, test } from "node:test";
import { fileURLToPath } from "node:url";
import { brotliCompressSync, brotliDecompressSync, gunzipSync, gzipSync } from "node:zlib";

import { siteServer } from "../serve.mjs";

const page = "<!doctype html><title>t</title>".repeat(40);
const script = "export const x = 1;\n".repeat(50);

// The site: a page, a module with a .br and .gz beside it, a file left
// unpacked, a folder; symbolic links out of the site and within it.
function makeSite() {
  const top = mkdtempSync(join(tmpdir(), "serve-test-"));
  const site = join(top, "site");
  mkdirSync(join(site, "bin"), { recursive: true });
  writeFileSync(join(top, "secret.txt"), "not for the page\n");
  writeFileSync(join(site, "index.html"), page);
  writeFileSync(join(site, "page.mjs"), script);
  writeFileSync(join(site, "page.mjs.br"), brotliCompressSync(script));
  writeFileSync(join(site, "page.mjs.gz"), gzipSync(script));
  writeFileSync(join(site, "bin", "p.wasm"), Buffer.from([0, 97, 115, 109, 1, 0, 0, 0]));
  symlinkSync("/etc/passwd", join(site, "passwd"));
  symlinkSync(join(top, "secret.txt"), join(site, "secret.txt"));
  symlinkSync(join(top, "secret.txt"), join(site, "index.html.br"));  // a packed copy may not lead out either
  symlinkSync(top, join(site, "up"));
  symlinkSync(join(site, "page.mjs"), join(site, "alias.mjs"));
  return { top, site };
}

function ask(port, path, { method = "GET", headers = {} } = {}) {
  return new Promise((resolve, reject) => {
    const r = request({ host: "127.0.0.1", port, path, method, headers }, (response) => {
      const chunks = [];
      response.on("data", (c) => chunks.push(c));
      response.on("end", () => resolve({ status: response.statusCode, headers: response.headers, body: Buffer.concat(chunks) }));
    });
    r.on("error", reject);
    r.end();
  });
}

describe("the site's server", () => {
  let fixture;
  let server;
  let port;
  before(async () => {
    fixture = makeSite();
    server = await siteServer(fixture.site);
    await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
    port = server.address().port;
  });
  after(() => {
    server.close();
    rmSync(fixture.top, { recursive: true });
  });

  test("answers GET and HEAD only", async () => {
    for (const method of ["POST", "PUT", "DELETE", "OPTIONS", "PATCH"]) {
      const r = await ask(port, "/index.html", { method });
      assert.equal(r.status, 405, method);
      assert.equal(r.headers.allow, "GET, HEAD", method);
      assert.equal(r.body.length, 0, method);
    }
    const head = await ask(port, "/index.html", { method: "HEAD" });
    assert.equal(head.status, 200);
    assert.equal(head.headers["content-length"], String(page.length));
    assert.equal(head.body.length, 0);
  });

  test("serves only regular files whose real path lies under the site", async () => {
    const refused = ["/passwd", "/secret.txt", "/up/secret.txt", "/%2e%2e/secret.txt", "/..%2fsecret.txt",
                     "/bin", "/nothing.html", "/page.mjs%00.html", "/%E0%A4%A"];
    for (const path of refused) {
      const r = await ask(port, path);
      assert.ok(r.status === 404 || r.status === 400, `${path}: ${r.status}`);
      assert.ok(!/root:|not for the page/.test(r.body.toString()), `${path} gave ${r.body}`);
    }
    const own = await ask(port, "/alias.mjs");
    assert.equal(own.status, 200);
    assert.equal(own.body.toString(), script);
    const folder = await ask(port, "/");
    assert.equal(folder.body.toString(), page);
    assert.equal(folder.headers["content-type"], "text/html; charset=utf-8");
    // A packed copy that leads out of the site is not taken for the file.
    const packed = await ask(port, "/index.html", { headers: { "Accept-Encoding": "br" } });
    assert.equal(packed.headers["content-encoding"], undefined);
    assert.equal(packed.body.toString(), page);
  });

  test("answers only a Host that names the loopback address", async () => {
    for (const host of ["example.org", "127.0.0.1.example.org:80", "attacker.test:8022"]) {
      assert.equal((await ask(port, "/index.html", { headers: { Host: host } })).status, 421, host);
    }
    for (const host of [`127.0.0.1:${port}`, `localhost:${port}`]) {
      assert.equal((await ask(port, "/index.html", { headers: { Host: host } })).status, 200, host);
    }
  });

  test("sends the packed copy the browser takes, else the file", async () => {
    const cases = [
      { accept: "gzip, deflate, br", encoding: "br" },
      { accept: "gzip", encoding: "gzip" },
      { accept: "br;q=0, gzip", encoding: "gzip" },
      { accept: "identity", encoding: undefined },
      { accept: undefined, encoding: undefined },
    ];
    for (const c of cases) {
      const r = await ask(port, "/page.mjs", { headers: c.accept ? { "Accept-Encoding": c.accept } : {} });
      assert.equal(r.status, 200);
      assert.equal(r.headers["content-encoding"], c.encoding, `Accept-Encoding: ${c.accept}`);
      assert.equal(r.headers.vary, "Accept-Encoding");
      assert.equal(r.headers["content-type"], "text/javascript; charset=utf-8");
      const body = c.encoding === "br" ? brotliDecompressSync(r.body) : c.encoding === "gzip" ? gunzipSync(r.body) : r.body;
      assert.equal(body.toString(), script, `Accept-Encoding: ${c.accept}`);
      assert.equal(r.headers["content-length"], String(r.body.length));
      assert.equal(r.headers["cross-origin-opener-policy"], "same-origin");
      assert.equal(r.headers["cross-origin-embedder-policy"], "require-corp");
    }
    const wasm = await ask(port, "/bin/p.wasm", { headers: { "Accept-Encoding": "br" } });
    assert.equal(wasm.headers["content-type"], "application/wasm");
    assert.equal(wasm.headers["content-encoding"], undefined);
  });

  test("an ETag per body: the same one gets 304 and no body, a changed file a new one", async () => {
    const first = await ask(port, "/page.mjs", { headers: { "Accept-Encoding": "br" } });
    const plain = await ask(port, "/page.mjs");
    assert.match(first.headers.etag, /^"[^"]+"$/);
    assert.notEqual(first.headers.etag, plain.headers.etag, "the packed and plain bodies share a tag");
    for (const known of [first.headers.etag, `W/${first.headers.etag}`, `"other", ${first.headers.etag}`]) {
      const again = await ask(port, "/page.mjs", { headers: { "Accept-Encoding": "br", "If-None-Match": known } });
      assert.equal(again.status, 304, known);
      assert.equal(again.body.length, 0);
      assert.equal(again.headers.etag, first.headers.etag);
    }
    const other = await ask(port, "/page.mjs", { headers: { "If-None-Match": first.headers.etag } });
    assert.equal(other.status, 200, "a gzip-less browser given 304 for the packed body's tag");
    const file = join(fixture.site, "index.html");
    const before = (await ask(port, "/index.html")).headers.etag;
    writeFileSync(file, `${page}<p>changed`);
    utimesSync(file, new Date(), new Date(Date.now() + 5000));
    const changed = await ask(port, "/index.html", { headers: { "If-None-Match": before } });
    assert.equal(changed.status, 200);
    assert.notEqual(changed.headers.etag, before);
    assert.equal(changed.body.toString(), `${page}<p>changed`);
  });
});

test("the site's last build step joins the page's own modules, preloads the rest, packs every file and names the service worker's files and version", () => {
  const top = mkdtempSync(join(tmpdir(), "finish-site-test-"));
  try {
    mkdirSync(join(top, "bin"));
    mkdirSync(join(top, "lib"));
    mkdirSync(join(top, "xterm"));
    const head = '<script type="module" src="main.mjs"></script>';
    const sheets = '<link rel="stylesheet" href="tiny.css"><link rel="stylesheet" href="far.css">';
    writeFileSync(join(top, "index.html"), `${page}${sheets}${head}`);
    writeFileSync(join(top, "far.css"), "a{background:url(x.png)}");
    const main = 'import { a } from "./lib/a.mjs";\nimport "./b.mjs";\nimport { Terminal } from "./xterm/xterm.mjs";\nnew Worker("w.mjs");\n';
    writeFileSync(join(top, "main.mjs"), main);
    writeFileSync(join(top, "xterm", "xterm.mjs"), `${script}export class Terminal {}\n`);
    writeFileSync(join(top, "worker.mjs"), 'import { a } from "./lib/a.mjs";\npostMessage(a);\n');
    writeFileSync(join(top, "lib", "a.mjs"), 'import {\n  b,\n} from "../b.mjs";\nexport const a = b;\n');
    writeFileSync(join(top, "b.mjs"), "export const b = 1;\n");
    writeFileSync(join(top, "bin", "p.wasm"), script);
    writeFileSync(join(top, "tiny.css"), "a{}");
    writeFileSync(join(top, "gone.mjs.br"), "left from a file no longer there");
    const finish = fileURLToPath(new URL("../finish-site.mjs", import.meta.url));
    execFileSync(process.execPath, [finish, top]);
    for (const f of ["index.html", "bin/p.wasm", "service-worker.js"]) {
      const data = readFileSync(join(top, f));
      assert.deepEqual(brotliDecompressSync(readFileSync(join(top, `${f}.br`))), data, `${f}.br`);
      assert.deepEqual(gunzipSync(readFileSync(join(top, `${f}.gz`))), data, `${f}.gz`);
    }
    const preloads = (html) => [...html.matchAll(/<link rel="modulepreload" href="([^"]+)">/g)].map((m) => m[1]);
    const html = readFileSync(join(top, "index.html"), "utf8");
    assert.ok(html.includes("<style>\na{}\n</style>"), "a stylesheet is written into the page");
    assert.ok(html.includes('<link rel="stylesheet" href="far.css">'), "a sheet that names a file stays a file");
    const joined = readFileSync(join(top, "main.mjs"), "utf8");
    assert.ok(!/from "\.\/(lib\/a|b)\.mjs"/.test(joined) && joined.includes("\nconst a = b;\n"), joined);
    assert.ok(joined.includes('import { Terminal } from "./xterm/xterm.mjs";'), "the terminal's library stays a file");
    const workerModule = readFileSync(join(top, "worker.mjs"), "utf8");
    assert.ok(!workerModule.includes("./lib/a.mjs") && workerModule.includes("\nconst a = b;\n"), `the Worker's module: ${workerModule}`);
    assert.deepEqual(preloads(html), ["xterm/xterm.mjs", "main.mjs"], "the largest first");
    assert.ok(html.indexOf("main.mjs") < html.indexOf(head), "a preload stands before the module script");
    assert.throws(() => readFileSync(join(top, "tiny.css.br")), "a packed copy larger than the file is kept");
    assert.throws(() => readFileSync(join(top, "gone.mjs.br")), "a packed copy of no file is kept");
    const worker = readFileSync(join(top, "service-worker.js"), "utf8");
    const files = JSON.parse(/const files = (.*);/.exec(worker)[1]);
    assert.deepEqual(files, ["b.mjs", "bin/p.wasm", "far.css", "index.html", "lib/a.mjs", "main.mjs", "tiny.css", "worker.mjs", "xterm/xterm.mjs"]);
    const version = /const version = "(\w+)";/.exec(worker)[1];
    writeFileSync(join(top, "bin", "p.wasm"), `${script}// changed`);
    execFileSync(process.execPath, [finish, top]);
    assert.deepEqual(preloads(readFileSync(join(top, "index.html"), "utf8")), ["xterm/xterm.mjs", "main.mjs"],
                     "a second run names them again");
    assert.equal(readFileSync(join(top, "main.mjs"), "utf8"), joined, "a second run joins nothing more");
    const changed = readFileSync(join(top, "service-worker.js"), "utf8");
    assert.notEqual(/const version = "(\w+)";/.exec(changed)[1], version, "a changed file keeps the version");
    assert.deepEqual(brotliDecompressSync(readFileSync(join(top, "bin", "p.wasm.br"))).toString(), `${script}// changed`);
  } finally {
    rmSync(top, { recursive: true });
  }
});
