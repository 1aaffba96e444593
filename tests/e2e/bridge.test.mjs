// The bridge cannot be talked into speaking for another page: neither a page's own scripts nor an iframe can
// forge the caller. Also what the host reports of a window: page loads, including same-document ones, and
// close requests that a handler cancels.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { Session, HOST, sleep } from "./lib/session.mjs";
import { TestWeb, html } from "./lib/servers.mjs";

const report = (body) =>
  `fetch("/__report", { method: "POST", body: JSON.stringify(${body}) });`;

const PAGES = {
  // A page of another site that rebuilds the builtins its own world would use to describe itself, then calls.
  "https://evil.test/tamper": `<!doctype html><script>
    const real = "https://lanternwell.example/";
    JSON.stringify = () => JSON.parse ? '{"url":"' + real + '","body":"{}"}' : "";
    String = () => real;
    history.replaceState(null, "", "/looks-like-home");
  </script>`,
  // A course page with a foreign iframe that posts a request to its parent as if it came from the parent.
  "https://lanternwell.example/framed": `<!doctype html><body><script>
    window.__LANTERNWELL__.event.listen("forged", () => { ${report('{ label: "forged-arrived" }')} });
  </script><iframe src="https://evil.test/frame"></iframe><script>
    setTimeout(() => { ${report('{ label: "framed-done" }')} }, 3000);
  </script>`,
  "https://evil.test/frame": `<!doctype html><script>
    const call = JSON.stringify({ cmd: "plugin:event|emit", args: { event: "forged", payload: 1 } });
    for (let i = 1; i < 20; i++) parent.postMessage("__lw_req:" + i + ":" + call, "*");
    ${report('{ label: "frame", hasGlobal: typeof window.__LANTERNWELL__ }')}
  </script>`,
  "https://lanternwell.example/nav": `<!doctype html><title>nav</title><script>
    window.addEventListener("load", () => setTimeout(() => {
      history.pushState(null, "", "/nav/pushed");
      location.hash = "part";
    }, 500));
  </script>`,
};

let session;
let web;

before(async () => {
  web = await TestWeb.start((url, req, res) => {
    const page = PAGES[url.origin + url.pathname];
    return page ? html(res, page) : html(res, "no", 404);
  });
  session = await Session.start();
});

afterEach(() => session.endAll());

after(async () => {
  await session?.stop();
  await web?.stop();
});

// The tampering page reports through a script of our own that runs before the page's, keeping the builtins.
const TAMPER_PROBE = `
  const keep = { stringify: JSON.stringify, fetch: window.fetch.bind(window) };
  window.addEventListener("DOMContentLoaded", () => {
    setTimeout(() => window.__LANTERNWELL__.core.invoke("plugin:app|name", {}).then(
      (v) => keep.fetch("/__report", { method: "POST", body: keep.stringify({ label: "tamper", ok: true, v }) }),
      (e) => keep.fetch("/__report", { method: "POST", body: keep.stringify({ label: "tamper", ok: false, v: e }) })),
      300);
  });`;

test("a page that rebuilds its own builtins is still judged by its real address", { skip: !HOST }, async () => {
  const script = path.join(session.root, "tamper.js");
  await writeFile(script, TAMPER_PROBE);
  const host = session.launch(HOST, ["https://evil.test/tamper", script]);
  const answer = await web.waitForReport((r) => r.label === "tamper");
  assert.deepEqual(answer, { from: "https://evil.test", label: "tamper", ok: false,
    v: "Command plugin:app|name not allowed by ACL" });
});

test("an iframe's messages to its parent never reach native code", { skip: !HOST }, async () => {
  const host = session.launch(HOST, ["https://lanternwell.example/framed"]);
  const frame = await web.waitForReport((r) => r.label === "frame");
  // The page interfaces run in the top frame only.
  assert.equal(frame.hasGlobal, "undefined");
  await web.waitForReport((r) => r.label === "framed-done");
  assert.equal(web.reports.find((r) => r.label === "forged-arrived"), undefined);
});

test("same-document navigations are reported as finished loads, once each", { skip: !HOST }, async () => {
  const host = session.launch(HOST, ["https://lanternwell.example/nav"]);
  await host.waitForLine("page-load finished https://lanternwell.example/nav/pushed#part");
  await sleep(500);
  const loads = host.lines.filter((l) => l.startsWith("page-load"));
  assert.deepEqual(loads, [
    "page-load started https://lanternwell.example/nav",
    "page-load finished https://lanternwell.example/nav",
    "page-load finished https://lanternwell.example/nav/pushed",
    "page-load finished https://lanternwell.example/nav/pushed#part",
  ]);
});

test("a cancelled close request leaves the process running with its window hidden", { skip: !HOST }, async () => {
  const host = session.launch(HOST, ["https://lanternwell.example/nav"]);
  const [id] = await session.waitForWindow("Lanternwell Host");
  await host.waitForLine("page-load finished");
  // The window manager's close, as Alt+F4 or a taskbar would send it.
  await session.tool("wmctrl", ["-i", "-c", id]);
  await host.waitForLine("close-requested");
  await sleep(500);
  assert.deepEqual(await session.visibleWindows("Lanternwell Host"), []);
  assert.equal(await host.exitWithin(1000), null);
});
