// One instance per user session: a second launch hands its arguments and working directory to the first and
// ends with exit code 0, showing nothing; the web view's storage is kept across runs.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { chmod, mkdir, readdir, stat } from "node:fs/promises";
import path from "node:path";
import { Session, HOST, sleep } from "./lib/session.mjs";
import { TestWeb, html } from "./lib/servers.mjs";

let session;
let web;

before(async () => {
  web = await TestWeb.start((url, req, res) => {
    if (url.pathname === "/store") {
      return html(res, `<!doctype html><script>
        const before = localStorage.getItem("lw-test");
        localStorage.setItem("lw-test", "kept:" + (before ?? "none"));
        fetch("/__report", { method: "POST", body: JSON.stringify({ label: "store", before }) });
      </script>`);
    }
    return html(res, "<!doctype html><title>plain</title>");
  });
  session = await Session.start();
});

afterEach(() => session.endAll());

after(async () => {
  await session?.stop();
  await web?.stop();
});

test("a second launch hands over and exits 0; the first instance gets its arguments and folder", { skip: !HOST }, async () => {
  const first = session.launch(HOST, ["https://lanternwell.example/"]);
  await first.waitForLine("setup-done");
  await session.waitForWindow("Lanternwell Host");

  const folder = path.join(session.root, "elsewhere");
  await mkdir(folder);
  const second = session.launch(HOST, ["https://evil.test/", "a|b", "ünï"], { cwd: folder });
  assert.deepEqual(await second.exited, { code: 0, signal: null });
  const handed = await first.waitForLine("second-instance");
  assert.equal(handed, `second-instance cwd=${folder} arg=${HOST} arg=https://evil.test/ arg=a|b arg=ünï`);
  // The second launch never came up: no set-up, no window of its own.
  assert.ok(!second.lines.includes("setup-done"));
  assert.equal((await session.visibleWindows("Lanternwell Host")).length, 1);
  assert.equal(await first.exitWithin(500), null);
});

test("a launch without a session bus runs as an ordinary instance", { skip: !HOST }, async () => {
  const first = session.launch(HOST, ["https://lanternwell.example/"]);
  await first.waitForLine("setup-done");
  const lone = session.launch(HOST, ["https://lanternwell.example/"], {
    env: { DBUS_SESSION_BUS_ADDRESS: "unix:path=/nonexistent/bus" },
  });
  await lone.waitForLine("setup-done");
  assert.equal(await lone.exitWithin(500), null);
});

test("page storage survives a restart, and an exit request ends the process with its code", { skip: !HOST }, async () => {
  // A web cache folder that an earlier version left open to other users is closed at the next start.
  const cache = path.join(session.env.XDG_CACHE_HOME, "com.lanternwell.desktop");
  await mkdir(cache, { recursive: true });
  await chmod(cache, 0o755);
  for (const run of [1, 2]) {
    const app = session.launch(HOST, ["https://lanternwell.example/store"]);
    await web.waitForReport((r) => r.label === "store" && web.reports.filter((x) => x.label === "store").length === run);
    // Give the storage a moment to reach the disk, then quit through the hand-over.
    await sleep(1500);
    const quit = session.launch(HOST, ["--quit"]);
    assert.deepEqual(await quit.exited, { code: 0, signal: null }, quit.stderr);
    assert.deepEqual(await app.exited, { code: 0, signal: null }, app.stderr);
  }
  const runs = web.reports.filter((r) => r.label === "store").map((r) => r.before);
  assert.deepEqual(runs, [null, "kept:none"]);
  // The storage lives in the data folder named after the application, cookies included.
  const data = path.join(session.env.XDG_DATA_HOME, "com.lanternwell.desktop");
  assert.ok((await readdir(data)).includes("cookies.sqlite"));
  assert.ok((await readdir(session.env.XDG_CACHE_HOME)).includes("com.lanternwell.desktop"));
  assert.equal(((await stat(cache)).mode & 0o777).toString(8), "700");
});
