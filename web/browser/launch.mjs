// What the page's browser tests start with: the page's server on a free
// port, Debian's Chromium driven by playwright-core (no browser download),
// and a wait for a condition in the page.
import { spawn } from "node:child_process";
import { dirname, join } from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

const here = dirname(fileURLToPath(import.meta.url));

// The page's server (web/serve.mjs) on a free port; its URL.
export function serve(site) {
  const server = spawn(process.execPath, [join(here, "..", "serve.mjs"), site, "0"],
                       { stdio: ["ignore", "pipe", "inherit"] });
  return new Promise((resolve, reject) => {
    server.stdout.once("data", (d) => resolve({ server, url: String(d).trim() }));
    server.once("exit", (code) => reject(new Error(`the server ended with ${code}`)));
  });
}

export function launchChromium(executablePath) {
  return chromium.launch({ executablePath, headless: true, args: ["--no-sandbox"] });
}

// The value of `what` in the page once `test` holds for it.
export async function poll(page, what, test, seconds = 10) {
  const end = Date.now() + seconds * 1000;
  for (;;) {
    const value = await page.evaluate(what);
    if (test(value)) {
      return value;
    }
    if (Date.now() > end) {
      throw new Error(`timed out; last: ${JSON.stringify(value)}`);
    }
    await new Promise((r) => setTimeout(r, 20));
  }
}
