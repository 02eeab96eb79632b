// One small interface over the three browser engines the page's tests and
// web/bench.mjs drive, so that their tables of cases are shared:
//   Chromium: Debian's chromium, by playwright-core (its own protocol);
//   Firefox: Debian's firefox-esr, headless, by puppeteer-core over WebDriver BiDi;
//   WebKit: Debian's webkit2gtk-driver, WebKitWebDriver starting MiniBrowser
//     --automation under xvfb-run, over classic WebDriver (HTTP, no package).
//
//   const browser = await launch("firefox", { executable: "/usr/bin/firefox-esr" });
//   const page = await browser.newPage({ width: 900, height: 1000 });
//   await page.goto(url);  await page.type("91");  await page.press("Enter");
//   await page.evaluate((x) => x + 1, 1);  await page.click("#run");
//   await browser.close();
//
// Keys are named as "Enter", "Backspace", "Tab", "Escape", "ArrowDown",
// "Control+C" and the like. A browser that is missing makes launch() fail.
import { spawn } from "node:child_process";
import { accessSync, constants as fs, writeFileSync } from "node:fs";
import { createServer } from "node:net";

export const engines = ["chromium", "firefox", "webkit"];
export const defaultExecutable = {
  chromium: "/usr/bin/chromium",
  firefox: "/usr/bin/firefox-esr",
  webkit: "/usr/bin/WebKitWebDriver",
};
const miniBrowser = ["/usr/lib/x86_64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                     "/usr/lib/aarch64-linux-gnu/webkit2gtk-4.1/MiniBrowser",
                     "/usr/libexec/webkit2gtk-4.1/MiniBrowser"];

function mustRun(path, what) {
  try {
    accessSync(path, fs.X_OK);
  } catch {
    throw new Error(`${what} is not at ${path}: install it (see the README's web section) or name it`);
  }
}

const splitKey = (key) => {
  const parts = key.split("+");
  return { modifiers: parts.slice(0, -1), key: parts.at(-1) };
};

// A page of playwright-core or puppeteer-core, whose calls are alike but for
// the name of a warning, how a key with Control is pressed, and the script
// run before the page's own.
function driven(page, { warning, press, addInitScript, close }) {
  const errors = [];
  page.on("console", (m) => {
    if (m.type() === "error" || m.type() === warning) {
      errors.push(`${m.type()}: ${m.text()}`);
    }
  });
  page.on("pageerror", (e) => errors.push(`page error: ${e.message}`));
  return {
    raw: page,
    errors,
    goto: (url) => page.goto(url),
    reload: () => page.reload(),
    evaluate: (fn, arg) => page.evaluate(fn, arg),
    type: (text) => page.keyboard.type(text),
    press,
    click: (selector) => page.click(selector),
    addInitScript,
    screenshot: (path) => page.screenshot({ path, fullPage: true }),
    close,
  };
}

// Chromium by playwright-core.
async function chromium(executable) {
  const { chromium: driver } = await import("playwright-core");
  const browser = await driver.launch({ executablePath: executable, headless: true });
  return {
    engine: "chromium",
    raw: browser,
    version: browser.version(),
    async newPage({ width = 900, height = 1000, scale = 1 } = {}) {
      const context = await browser.newContext({ viewport: { width, height }, deviceScaleFactor: scale });
      const page = await context.newPage();
      return driven(page, {
        warning: "warning",
        press: (key) => page.keyboard.press(key),
        addInitScript: (fn) => page.addInitScript(fn),
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

// Firefox by puppeteer-core over WebDriver BiDi.
async function firefox(executable) {
  const { default: puppeteer } = await import("puppeteer-core");
  const browser = await puppeteer.launch({ browser: "firefox", executablePath: executable, headless: true });
  return {
    engine: "firefox",
    raw: browser,
    version: await browser.version(),
    async newPage({ width = 900, height = 1000, scale = 1 } = {}) {
      const context = await browser.createBrowserContext();
      const page = await context.newPage();
      await page.setViewport({ width, height, deviceScaleFactor: scale });
      return driven(page, {
        warning: "warn",
        async press(name) {
          const { modifiers, key } = splitKey(name);
          for (const m of modifiers) {
            await page.keyboard.down(m);
          }
          await page.keyboard.press(modifiers.length > 0 && key.length === 1 ? key.toLowerCase() : key);
          for (const m of modifiers.reverse()) {
            await page.keyboard.up(m);
          }
        },
        addInitScript: (fn) => page.evaluateOnNewDocument(fn),
        close: () => context.close(),
      });
    },
    close: () => browser.close(),
  };
}

const freePort = () => new Promise((resolve, reject) => {
  const s = createServer();
  s.once("error", reject);
  s.listen(0, "127.0.0.1", () => {
    const { port } = s.address();
    s.close(() => resolve(port));
  });
});

// The keys of classic WebDriver.
const webdriverKeys = {
  Enter: "\uE007", Backspace: "\uE003", Tab: "\uE004", Escape: "\uE00C", Shift: "\uE008",
  Control: "\uE009", Alt: "\uE00A", ArrowUp: "\uE013", ArrowDown: "\uE015", ArrowLeft: "\uE012",
  ArrowRight: "\uE014",
};

// WebKit by WebKitWebDriver. The driver's environment is the browser's, so
// `env` is how JSC_useSharedArrayBuffer=1 reaches it.
async function webkit(executable, env) {
  const binary = miniBrowser.find((p) => {
    try {
      accessSync(p, fs.X_OK);
      return true;
    } catch {
      return false;
    }
  });
  if (binary === undefined) {
    throw new Error(`MiniBrowser is not in ${miniBrowser.join(" or ")}: install webkit2gtk-driver`);
  }
  mustRun("/usr/bin/xvfb-run", "xvfb-run");
  const port = await freePort();
  const driver = spawn("xvfb-run", ["-a", executable, `--port=${port}`],
                       { env: { ...process.env, ...env }, stdio: ["ignore", "ignore", "pipe"], detached: true });
  let said = "";
  driver.stderr.on("data", (d) => { said += d; });
  const base = `http://127.0.0.1:${port}`;
  const call = async (method, path, body) => {
    const r = await fetch(`${base}${path}`, {
      method, headers: { "Content-Type": "application/json" }, body: body && JSON.stringify(body),
    });
    const answer = await r.json();
    if (!r.ok) {
      throw new Error(`WebKitWebDriver ${method} ${path}: ${answer.value?.error}: ${answer.value?.message}`);
    }
    return answer.value;
  };
  let session;
  const end = Date.now() + 20000;
  for (;;) {
    try {
      session = await call("POST", "/session", {
        capabilities: { alwaysMatch: { "webkitgtk:browserOptions": { binary, args: ["--automation"] } } },
      });
      break;
    } catch (e) {
      if (Date.now() > end || driver.exitCode !== null) {
        driver.kill();
        throw new Error(`WebKitWebDriver did not start: ${e.message} ${said}`);
      }
      await new Promise((r) => setTimeout(r, 100));
    }
  }
  const s = `/session/${session.sessionId}`;
  const keys = (actions) => call("POST", `${s}/actions`, { actions: [{ type: "key", id: "keys", actions }] });
  const element = async (selector) =>
    Object.values(await call("POST", `${s}/element`, { using: "css selector", value: selector }))[0];
  return {
    engine: "webkit",
    raw: null,
    version: `MiniBrowser ${session.capabilities.browserVersion}`,
    // One window, and no pixel ratio: a new page is that window at the size
    // asked, in CSS pixels (the layout a ratio would give at that size).
    async newPage({ width = 900, height = 1000 } = {}) {
      await call("POST", `${s}/window/rect`, { width, height });
      const page = {
        raw: null,
        errors: [],
        goto: (url) => call("POST", `${s}/url`, { url }),
        reload: () => call("POST", `${s}/refresh`, {}),
        async evaluate(fn, arg) {
          const script = `const done = arguments[arguments.length - 1];
            Promise.resolve().then(() => (${fn})(arguments[0]))
              .then((v) => done({ value: v === undefined ? null : v }), (e) => done({ error: String(e) }));`;
          const r = await call("POST", `${s}/execute/async`, { script, args: [arg ?? null] });
          if (r.error !== undefined) {
            throw new Error(r.error);
          }
          return r.value;
        },
        type: (text) => keys([...text].flatMap((c) => [{ type: "keyDown", value: c }, { type: "keyUp", value: c }])),
        press(name) {
          const { modifiers, key } = splitKey(name);
          const codes = [...modifiers, key].map((k) => webdriverKeys[k] ?? (modifiers.length > 0 ? k.toLowerCase() : k));
          return keys([...codes.map((value) => ({ type: "keyDown", value })),
                       ...codes.reverse().map((value) => ({ type: "keyUp", value }))]);
        },
        click: async (selector) => call("POST", `${s}/element/${await element(selector)}/click`, {}),
        addInitScript() {
          throw new Error("WebKit's driver has no script run before the page's own");
        },
        screenshot: async (path) => writeFileSync(path, Buffer.from(await call("GET", `${s}/screenshot`), "base64")),
        close: async () => {},
      };
      return page;
    },
    async close() {
      try {
        await call("DELETE", s);
      } finally {
        try {
          process.kill(-driver.pid, "SIGTERM");
        } catch {
          // already gone
        }
      }
    },
  };
}

// Starts `engine` (its browser, or for WebKit its driver, at `executable`).
export async function launch(engine, { executable = defaultExecutable[engine], env = {} } = {}) {
  if (!engines.includes(engine)) {
    throw new Error(`no engine ${engine}: one of ${engines.join(", ")}`);
  }
  mustRun(executable, engine === "webkit" ? "WebKitWebDriver" : engine);
  if (engine === "chromium") {
    return chromium(executable);
  }
  return engine === "firefox" ? firefox(executable) : webkit(executable, env);
}
