// web/bundle.mjs: modules joined into one behave as the modules did (what
// each exports, under the names each imports them by, run once and in the
// browser's order), and the forms it cannot join are refused by name.
//   node --test web/tests/
import assert from "node:assert/strict";
import { mkdtempSync, rmSync, writeFileSync } from "node:fs";
import { tmpdir } from "node:os";
import { join } from "node:path";
import { test } from "node:test";
import { pathToFileURL } from "node:url";

import { joined, resolved } from "../bundle.mjs";

const bundle = (modules, entry = "main.mjs", keep = () => false) =>
  joined(entry, (m) => {
    if (!(m in modules)) {
      throw new Error(`no ${m}`);
    }
    return modules[m];
  }, keep);

// Runs a joined module in Node and gives what it exports.
async function run(text) {
  const dir = mkdtempSync(join(tmpdir(), "bundle-test-"));
  try {
    writeFileSync(join(dir, "main.mjs"), text);
    writeFileSync(join(dir, "kept.mjs"), 'export const kept = "the kept module";\n');
    return await import(pathToFileURL(join(dir, "main.mjs")));
  } finally {
    rmSync(dir, { recursive: true });
  }
}

test("joined modules give what they export, once each, in the order the browser runs them", async () => {
  globalThis.ran = [];
  const text = bundle({
    "main.mjs": [
      'import { twice, counter as count } from "./lib/maths.mjs";',
      'import "./lib/side.mjs";',
      'import {',
      '  label,',
      '  Shape,',
      '} from "./shapes.mjs";',
      'import { kept } from "./kept.mjs";',
      "ran.push('main');",
      "const n = 'the entry keeps its own n';",
      "export const result = [twice(21), count(), count(), label, new Shape(3).area(), kept, n];",
      "export const order = ran;",
    ].join("\n"),
    "lib/maths.mjs": [
      'import { base } from "../shapes.mjs";',
      "ran.push('maths');",
      "let n = base;",
      "export function twice(x) { return 2 * x; }",
      "const counter = () => ++n;",
      "export { counter };",
    ].join("\n"),
    "lib/side.mjs": 'import { base } from "../shapes.mjs";\nran.push(`side ${base}`);\n',
    // A minified module: code and its one export list on a line.
    "shapes.mjs": "ran.push('shapes');const b=10;class S{constructor(s){this.s=s}area(){return this.s*this.s}}" +
                  'const l="shapes";export{b as base,S as Shape,l as label};',
  }, "main.mjs", (m) => m === "kept.mjs");
  assert.equal((text.match(/ran\.push\('shapes'\)/g) ?? []).length, 1, "a module imported twice is joined once");
  const m = await run(text);
  assert.deepEqual(m.result, [42, 11, 12, "shapes", 9, "the kept module", "the entry keeps its own n"]);
  assert.deepEqual(m.order, ["shapes", "maths", "side 10", "main"]);
  delete globalThis.ran;
});

test("a module that imports nothing to join is left as it is", () => {
  const text = 'import { Terminal } from "./xterm/xterm.mjs";\nnew Terminal();\n';
  assert.equal(bundle({ "floor.mjs": text }, "floor.mjs", (m) => m === "xterm/xterm.mjs"), text);
  assert.equal(bundle({ "plain.mjs": "export const a = 1;\n" }, "plain.mjs"), "export const a = 1;\n");
});

test("forms that cannot be joined are refused, naming the module", () => {
  const cases = [
    ["a default export", 'export default 1;\n', /b\.mjs: an import or export that cannot be joined/],
    ["a namespace import", 'import * as c from "./c.mjs";\n', /b\.mjs: an import or export that cannot be joined/],
    ["a re-export", 'export { x } from "./c.mjs";\n', /b\.mjs: an import or export that cannot be joined/],
    ["import.meta", "export const here = import.meta.url;\n", /b\.mjs: reads import\.meta/],
    ["a dynamic import", 'export const later = () => import("./c.mjs");\n', /b\.mjs: reads import\.meta or import\(\)/],
    ["a cycle", 'import { a } from "./main.mjs";\nexport const b = a;\n', /main\.mjs: imported in a cycle/],
    ["an import out of the site", 'import { c } from "../../c.mjs";\n', /lies outside the site/],
  ];
  for (const [what, b, error] of cases) {
    const modules = { "main.mjs": 'import { b } from "./b.mjs";\nexport const a = b;\n', "b.mjs": b, "c.mjs": "" };
    assert.throws(() => bundle(modules), error, what);
  }
});

test("a specifier is resolved against its module's folder", () => {
  for (const [path, specifier, expected] of [
    ["page.mjs", "./wasi.mjs", "wasi.mjs"],
    ["lib/a.mjs", "../b.mjs", "b.mjs"],
    ["lib/a.mjs", "./deeper/c.mjs", "lib/deeper/c.mjs"],
    ["page.mjs", "./xterm/../xterm/xterm.mjs", "xterm/xterm.mjs"],
  ]) {
    assert.equal(resolved(path, specifier), expected, `${path} ${specifier}`);
  }
});
