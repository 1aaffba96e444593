// The page-test harness: Debian's Chromium driven by playwright-core, a local HTTP server on 127.0.0.1 at a
// free port, and helpers to stub the desktop app's page interface. Each test file gets its own browser, server
// and temporary HOME, so files run side by side under ctest without sharing anything.
import { mkdtemp, mkdir, readFile, rm } from "node:fs/promises";
import http from "node:http";
import os from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { chromium } from "playwright-core";

export const REPO = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../..");

// Chromium resolves outside names at every launch even with its background services off; the resolver rules
// make every name but loopback fail at once, and netns-run keeps the rest of the network out of reach.
export const CHROMIUM_ARGS = [
  "--headless",
  "--no-sandbox",
  "--disable-gpu",
  "--disable-quic",
  "--no-first-run",
  "--disable-background-networking",
  "--disable-component-update",
  "--disable-sync",
  "--host-resolver-rules=MAP * ~NOTFOUND , EXCLUDE localhost , EXCLUDE 127.0.0.1",
];

const CONTENT_TYPES = {
  ".html": "text/html",
  ".js": "text/javascript",
  ".mjs": "text/javascript",
  ".css": "text/css",
  ".json": "application/json",
  ".png": "image/png",
  ".svg": "image/svg+xml",
};

// A file of the repository, by its path from the repository root, as text.
export function readRepoFile(relative) {
  return readFile(path.join(REPO, relative), "utf8");
}

// Launches Chromium with a fresh profile (playwright makes and removes one per launch) and a temporary HOME and
// XDG folders, so nothing of the user's own is read or written. close() ends the browser and removes the folders.
export async function launchBrowser() {
  const home = await mkdtemp(path.join(os.tmpdir(), "lw-page-home-"));
  const env = {
    ...process.env,
    HOME: home,
    XDG_CONFIG_HOME: path.join(home, ".config"),
    XDG_CACHE_HOME: path.join(home, ".cache"),
    XDG_DATA_HOME: path.join(home, ".local/share"),
  };
  const browser = await chromium.launch({
    executablePath: process.env.LW_CHROMIUM || "/usr/bin/chromium",
    args: CHROMIUM_ARGS,
    env,
  });
  return {
    browser,
    newPage: (options) => browser.newPage(options),
    async close() {
      await browser.close();
      await rm(home, { recursive: true, force: true });
    },
  };
}

// Starts an HTTP server on 127.0.0.1 at a free port. `routes` maps a path ("/index.html") to a response
// { body, type, status, headers } or to a function (request) => such a response; other paths are served from
// `root` (a folder of the repository) when it is given, else answered 404. url(path) gives the full address.
export async function startServer({ routes = {}, root } = {}) {
  const rootDir = root === undefined ? undefined : path.resolve(REPO, root);
  const server = http.createServer(async (request, response) => {
    try {
      const pathname = decodeURIComponent(new URL(request.url, "http://127.0.0.1").pathname);
      let answer = routes[pathname];
      if (typeof answer === "function") answer = await answer(request);
      if (!answer && rootDir) answer = await fileAnswer(rootDir, pathname);
      if (!answer) answer = { status: 404, body: "not found", type: "text/plain" };
      response.writeHead(answer.status ?? 200, {
        ...(answer.type ? { "Content-Type": answer.type } : {}),
        "Cache-Control": "no-store",
        ...answer.headers,
      });
      response.end(answer.body ?? "");
    } catch (error) {
      response.writeHead(500, { "Content-Type": "text/plain" });
      response.end(String(error));
    }
  });
  await new Promise((resolve) => server.listen(0, "127.0.0.1", resolve));
  const origin = `http://127.0.0.1:${server.address().port}`;
  return {
    origin,
    url: (pathname = "/") => origin + pathname,
    close: () => new Promise((resolve) => server.close(resolve)),
  };
}

// A file below the served folder; a path that leaves it is not served.
async function fileAnswer(rootDir, pathname) {
  const file = path.resolve(rootDir, "." + pathname);
  if (file !== rootDir && !file.startsWith(rootDir + path.sep)) return undefined;
  try {
    const body = await readFile(file);
    return { body, type: CONTENT_TYPES[path.extname(file)] ?? "application/octet-stream" };
  } catch {
    return undefined;
  }
}

// Runs a script at the start of every document the page loads, before the page's own scripts: a function
// (with an optional argument) or a script text.
export function addInitScript(page, script, arg) {
  return arg === undefined ? page.addInitScript(script) : page.addInitScript(script, arg);
}

// Gives the page a stand-in for the desktop app's page interface, window.__LANTERNWELL__, whose
// core.invoke(cmd, args) runs `invoke` in the test and answers the page with its result. A value the test's
// function throws becomes the page's rejection: an Error as an Error with the same message, anything else
// (a text, an object) as it is, the way the app's bridge rejects with its error text. Every call is recorded in
// the returned `calls` as { cmd, args }. Call it before the page navigates.
export async function stubPageInterface(page, { invoke = async () => null } = {}) {
  const calls = [];
  await page.exposeFunction("__lwTestInvoke", async (cmd, args) => {
    calls.push({ cmd, args });
    try {
      return { value: await invoke(cmd, args) };
    } catch (error) {
      return error instanceof Error ? { errorMessage: error.message } : { error };
    }
  });
  await page.addInitScript(() => {
    window.__LANTERNWELL__ = {
      core: {
        async invoke(cmd, args) {
          const answer = await window.__lwTestInvoke(cmd, args);
          if ("errorMessage" in answer) throw new Error(answer.errorMessage);
          if ("error" in answer) throw answer.error;
          return answer.value;
        },
      },
    };
  });
  return { calls };
}

// A promise the test settles by hand, to hold a stubbed call open while it looks at the page in between.
export function deferred() {
  let resolve;
  let reject;
  const promise = new Promise((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}

// Saves a screenshot of the page as <name>.png in $LW_PAGE_ARTIFACTS (set by the build; else a temporary
// folder) and returns its path.
export async function screenshot(page, name, options = {}) {
  const folder = process.env.LW_PAGE_ARTIFACTS || path.join(os.tmpdir(), "lanternwell-page-artifacts");
  await mkdir(folder, { recursive: true });
  const file = path.join(folder, `${name}.png`);
  await page.screenshot({ path: file, ...options });
  return file;
}
