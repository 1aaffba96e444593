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
  // A course page that sends calls nested far too deeply: raw request texts on its own window, as deep as it
  // likes, and through the page interface as deep as the engine's JSON.stringify goes; then an ordinary round
  // trip through the event bus.
  "https://lanternwell.example/deep": `<!doctype html><script>
    (async () => {
      const commands = ["plugin:event|emit", "plugin:event|listen", "plugin:event|unlisten", "plugin:app|name"];
      // An emit that reaches a listener also serializes its payload into the delivery.
      await window.__LANTERNWELL__.event.listen("deep", () => {});
      let id = 1000;
      for (const levels of [100000, 1000000]) {
        // The longer one never closes: a million levels closed would be above the size limit.
        const deep = "[".repeat(levels) + (levels < 1000000 ? "]".repeat(levels) + "}}" : "");
        for (const cmd of commands) {
          window.postMessage("__lw_req:" + id++ + ':{"cmd":"' + cmd + '","args":{"event":"deep","payload":' + deep, "*");
        }
      }
      let payload = 1;
      for (let i = 0; i < 40000; i++) payload = [payload];
      const results = [];
      for (const cmd of commands) {
        try {
          results.push([cmd, true, await window.__LANTERNWELL__.core.invoke(cmd, { event: "deep", eventId: 1, payload })]);
        } catch (error) {
          results.push([cmd, false, error]);
        }
      }
      let hear;
      const heard = new Promise((resolve) => (hear = resolve));
      await window.__LANTERNWELL__.event.listen("after", (event) => hear(event.payload));
      await window.__LANTERNWELL__.event.emit("after", { still: "alive" });
      const after = await heard;
      const name = await window.__LANTERNWELL__.core.invoke("plugin:app|name", {});
      ${report('{ label: "deep", results, after, name }')}
    })();
  </script>`,
  // A course page whose own script tries to read answers and settle calls: it listens to every message and
  // every hand-over event on its window, forges answers in the old and in the channel's form for the ids the
  // page interface hands out, and asks for a channel of its own, all while calls of the interface are waiting.
  "https://lanternwell.example/eavesdrop": `<!doctype html><script>
    const seen = [];
    const note = (event) => seen.push(event.type === "message" ? "message:" + (typeof event.data === "string" ?
      event.data : JSON.stringify(event.data)) : event.type);
    window.addEventListener("message", note, true);
    window.addEventListener("message", note);
    for (const type of ["__lw_bridge_hello", "__lw_bridge_offer"]) window.addEventListener(type, note, true);
    const forge = () => {
      for (let id = 1; id < 50; id++) {
        window.postMessage("__lw_res:" + JSON.stringify({ id, ok: true, value: "forged" }), "*");
        window.postMessage({ id, ok: true, value: "forged" }, "*");
      }
    };
    (async () => {
      const core = window.__LANTERNWELL__.core;
      const calls = [core.invoke("plugin:app|name", {}), core.invoke("plugin:app|identifier", {}),
                     core.invoke("plugin:window|title", {})];
      forge();
      // A channel of its own: a hello to the relay, and an offer of an element that the page holds.
      const got = [];
      window.addEventListener("__lw_bridge_offer", (event) => got.push(event.relatedTarget?.id), true);
      window.dispatchEvent(new Event("__lw_bridge_hello"));
      const own = document.createElement("div");
      own.id = "own";
      own.addEventListener("call", (event) => got.push("call:" + JSON.stringify(event.detail)));
      window.dispatchEvent(new MouseEvent("__lw_bridge_offer", { relatedTarget: own, cancelable: true }));
      calls.push(core.invoke("plugin:app|name", {}));
      forge();
      const answers = await Promise.all(calls);
      // Page code that runs while an answer is settled, through a "then" on every object, sees no event.
      const during = [];
      Object.defineProperty(Object.prototype, "then", { configurable: true, get() {
        if (window.event) during.push(window.event.type + ":" + (window.event.target === window ? "window" : "other"));
        return undefined;
      } });
      const size = await core.invoke("plugin:window|inner_size", {});
      delete Object.prototype.then;
      answers.push(typeof size.width);
      await new Promise((resolve) => setTimeout(resolve, 300));
      ${report('{ label: "eavesdrop", answers, seen: seen.filter((s) => !s.includes("forged")), got, during }')}
    })();
  </script>`,
  // A course page that listens, leaves, and is brought back by a back navigation: once restored from the
  // back-forward cache, its listener must hear an emit again, and must stop hearing once removed.
  "https://lanternwell.example/away": `<!doctype html><script>
    const bus = window.__LANTERNWELL__.event;
    let heard = 0;
    let stop;
    window.addEventListener("pageshow", async (event) => {
      if (!event.persisted) {
        if (sessionStorage.getItem("left")) {
          ${report('{ label: "back", persisted: false }')}
          return;
        }
        stop = await bus.listen("ping", () => heard++);
        await bus.emit("ping", 1);
        setTimeout(() => { sessionStorage.setItem("left", "1"); location.href = "/elsewhere"; }, 300);
        return;
      }
      const before = heard;
      for (let i = 0; i < 25 && heard === before; i++) {
        await bus.emit("ping", 2);
        await new Promise((resolve) => setTimeout(resolve, 200));
      }
      const restored = heard - before;
      await stop();
      await bus.emit("ping", 3);
      await new Promise((resolve) => setTimeout(resolve, 500));
      ${report('{ label: "back", persisted: true, first: before, restored: restored > 0, afterStop: heard - before - restored }')}
    });
  </script>`,
  "https://lanternwell.example/elsewhere": `<!doctype html><script>
    setTimeout(() => history.back(), 500);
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

test("call bodies nested too deeply are refused, and the shell goes on answering", { skip: !HOST }, async () => {
  const host = session.launch(HOST, ["https://lanternwell.example/deep"]);
  const report = await Promise.race([
    web.waitForReport((r) => r.label === "deep", { timeout: 60000 }),
    host.exited.then((how) => assert.fail(`the host ended: ${JSON.stringify(how)}`)),
  ]);
  const refused = "invalid call: nested too deeply (more than 256 levels)";
  assert.deepEqual(report.results,
    ["plugin:event|emit", "plugin:event|listen", "plugin:event|unlisten", "plugin:app|name"].map((cmd) =>
      [cmd, false, refused]));
  assert.deepEqual(report.after, { still: "alive" });
  assert.equal(report.name, "Lanternwell");
  assert.equal(await host.exitWithin(500), null);
});

test("answers reach only the call that asked: a page's script sees none and cannot forge one", { skip: !HOST }, async () => {
  session.launch(HOST, ["https://lanternwell.example/eavesdrop"]);
  const report = await web.waitForReport((r) => r.label === "eavesdrop", { timeout: 30000 });
  assert.deepEqual(report.answers,
    ["Lanternwell", "com.lanternwell.desktop", "Lanternwell Host", "Lanternwell", "number"]);
  assert.deepEqual(report.during, []);
  // Only the page's own hello and offer, which nobody answers or takes.
  assert.deepEqual(report.seen, ["__lw_bridge_hello", "__lw_bridge_offer"]);
  assert.deepEqual(report.got, ["own"]);
});

test("a page restored by a back navigation hears its events again", { skip: !HOST }, async () => {
  session.launch(HOST, ["https://lanternwell.example/away"]);
  const report = await web.waitForReport((r) => r.label === "back", { timeout: 30000 });
  assert.deepEqual(report, { from: "https://lanternwell.example", label: "back", persisted: true, first: 1,
    restored: true, afterStop: 0 });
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
