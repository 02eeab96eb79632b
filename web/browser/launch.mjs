// What the page's browser tests start with, besides a browser (drivers.mjs):
// the site's server on a free port, and a wait for a condition in the page.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";

const here = dirname(fileURLToPath(import.meta.url));

// The site's server on a free port: web/serve.mjs, or with `plain` Python's
// http.server, which sets no headers (as a static host). Its URL.
export function serve(site, { plain = false, python = "python3" } = {}) {
  const server = plain
    ? spawn(python, ["-u", "-m", "http.server", "0", "--bind", "127.0.0.1", "--directory", site],
            { stdio: ["ignore", "pipe", "ignore"] })
    : spawn(process.execPath, [join(here, "..", "serve.mjs"), site, "0"], { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    let said = "";
    server.stdout.on("data", (d) => {
      said += d;
      const port = plain ? /port (\d+)/.exec(said)?.[1] : /:(\d+)\//.exec(said)?.[1];
      if (port !== undefined) {
        server.stdout.removeAllListeners("data");
        resolve({ server, url: `http://127.0.0.1:${port}/` });
      }
    });
    server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

export const pause = (ms) => new Promise((r) => setTimeout(r, ms));

// The value of `what` in the page once `test` holds for it; a page that is
// navigating meanwhile is asked again.
export async function poll(page, what, test, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  let value;
  for (;;) {
    try {
      value = await page.evaluate(what);
      if (test(value)) {
        return value;
      }
    } catch (e) {
      value = `(${e.message})`;
    }
    if (Date.now() > end) {
      throw new Error(`timed out; last: ${JSON.stringify(value)}`);
    }
    await pause(20);
  }
}
