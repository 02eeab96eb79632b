// Joins a module of the site and the modules it imports statically into one
// file, so that a browser asks for one file and compiles one script rather
// than one per module. Each module that is joined in runs, once and in the
// order the browser would run it, inside a function of its own, whose names
// stay its own; what it exports is what that function returns, and each
// import of it takes those names. Modules it is told to keep (a library
// that stays a file of its own) are imported as they were.
//
// It takes the forms the site's modules use, and refuses any other rather
// than join it wrongly: `import { a, b as c } from "./m.mjs";`, a bare
// `import "./m.mjs";`, and exports as `export const|let|function|class NAME`
// or `export { a, b as c };`. A module joined in must not read import.meta
// or import() (its address would change), nor import in a cycle.
//
//   joined(path, read, keep) -> the text of the file that replaces `path`
//   (`read(path)` gives a module's text by its path in the site, with "/";
//   `keep(path)` names the modules left as they are).

const importPattern = /^import\s+(?:(\{[^}]*\})\s+from\s+)?"(\.[^"]+)";[ \t]*(?:\n|$)/gm;
const namePattern = /^[A-Za-z_$][\w$]*$/;

// The folder part of `path` joined to the relative `specifier`.
export function resolved(path, specifier) {
  const parts = path.split("/").slice(0, -1);
  for (const p of specifier.split("/")) {
    if (p === "..") {
      if (parts.length === 0) {
        throw new Error(`${path}: ${specifier} lies outside the site`);
      }
      parts.pop();
    } else if (p !== ".") {
      parts.push(p);
    }
  }
  return parts.join("/");
}

// `{ a, b as c }` as [[imported or exported name, local name], ...].
function names(clause, where) {
  const inner = clause.trim().replace(/^\{|\}$/g, "").trim();
  if (inner === "") {
    return [];
  }
  return inner.split(",").map((s) => s.trim()).filter((s) => s !== "").map((s) => {
    const [outer, local = outer] = s.split(/\s+as\s+/).map((x) => x.trim());
    if (!namePattern.test(outer) || !namePattern.test(local)) {
      throw new Error(`${where}: cannot join "${s}"`);
    }
    return [outer, local];
  });
}

export function joined(entry, read, keep) {
  const order = [];  // modules joined in, each after those it imports
  const state = new Map();  // path -> "visiting" | "done"
  const bindings = new Map();  // path -> the name of the constant that holds its exports
  const rewrite = (path, text) => text.replace(importPattern, (whole, clause, specifier) => {
    const target = resolved(path, specifier);
    if (keep(target)) {
      return whole;
    }
    visit(target);
    if (clause === undefined) {
      return "";
    }
    const taken = names(clause, path).map(([outer, local]) => (outer === local ? outer : `${outer}: ${local}`));
    return taken.length === 0 ? "" : `const { ${taken.join(", ")} } = ${bindings.get(target)};\n`;
  });
  const visit = (path) => {
    if (state.get(path) === "done") {
      return;
    }
    if (state.get(path) === "visiting") {
      throw new Error(`${path}: imported in a cycle`);
    }
    state.set(path, "visiting");
    bindings.set(path, `joinedModule${bindings.size}$`);
    const text = read(path);
    if (/\bimport\s*(\.\s*meta|\()/.test(text)) {
      throw new Error(`${path}: reads import.meta or import(), which would change once joined`);
    }
    const exported = [];
    let body = rewrite(path, text)
      .replace(/^export\s+((?:const|let|var|class|function\*?|async\s+function\*?)\s+)([A-Za-z_$][\w$]*)/gm,
               (_, kind, name) => {
                 exported.push([name, name]);
                 return `${kind}${name}`;
               })
      .replace(/^export\s*(\{[^}]*\})\s*;[ \t]*$/gm, (_, clause) => {
        exported.push(...names(clause, path).map(([local, outer]) => [outer, local]));
        return "";
      })
      .replace(/\/\/# sourceMappingURL=\S*\s*$/, "");
    // A minified library ends in one export list, after other code.
    body = body.replace(/export\s*(\{[^}]*\})\s*;?\s*$/, (_, clause) => {
      exported.push(...names(clause, path).map(([local, outer]) => [outer, local]));
      return "\n";
    });
    if (/^\s*(export|import)\b/m.test(body)) {
      throw new Error(`${path}: an import or export that cannot be joined`);
    }
    const list = exported.map(([outer, local]) => (outer === local ? outer : `${outer}: ${local}`)).join(", ");
    order.push(`// ${path}\nconst ${bindings.get(path)} = (() => {\n${body.replace(/\n*$/, "\n")}return { ${list} };\n})();\n`);
    state.set(path, "done");
  };
  state.set(entry, "visiting");
  const top = rewrite(entry, read(entry));
  if (order.length === 0) {
    return top;
  }
  return `// ${entry}, with the site's modules it imports joined in (web/bundle.mjs).\n${order.join("")}// ${entry}\n${top}`;
}
