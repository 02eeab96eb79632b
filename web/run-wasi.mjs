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
// real descriptors 0, 1 and 2, so pipes, files, /dev/null, /dev/full and
// terminals behave as they do for a native program. Node's notice that WASI is
// experimental is not shown: standard error is the program's.
import { readFileSync } from "node:fs";
import { basename } from "node:path";

const path = process.argv[2];
if (path === undefined || process.argv.length > 3) {
  process.stderr.write("usage: node web/run-wasi.mjs PROGRAM.wasm\n");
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

let module;
try {
  module = await WebAssembly.compile(readFileSync(path));
} catch (e) {
  process.stderr.write(`run-wasi: ${path}: ${e.message}\n`);
  process.exit(127);
}
const wasi = new WASI({
  version: "preview1",
  args: [basename(path).replace(/\.wasm$/, "")],
  env: {},
  returnOnExit: true,
  stdin: 0,
  stdout: 1,
  stderr: 2,
});
const instance = await WebAssembly.instantiate(module, wasi.getImportObject());
process.exitCode = wasi.start(instance);
