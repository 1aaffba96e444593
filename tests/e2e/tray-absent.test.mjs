// Closing the window on a desktop without a tray host: with nothing to show the icon, a hidden window could be
// reached by nothing, so closing ends the program with exit code 0; once a host is there, closing hides.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { Session, PROGRAM, sleep, waitFor } from "./lib/session.mjs";
import { TrayBus } from "./lib/tray-peers.mjs";
import { exitOf, sanitizerOptions } from "./shell_helpers.mjs";

let session;
let bus;

before(async () => {
  if (!PROGRAM) return;
  session = await Session.start();
});

afterEach(async () => {
  await session?.endAll();
  bus?.stop();
  bus = null;
});

after(async () => {
  await session?.stop();
});

async function start() {
  bus = await TrayBus.start(session);
  return (env = {}) => session.launch(PROGRAM, [], { env: { ...bus.env, ...sanitizerOptions(), ...env } });
}

// The shell started once the test watcher is up; resolves when its item is registered and its window shown.
async function withWatcher(launch, options) {
  const watcher = await bus.watcher(options);
  const shell = launch();
  await watcher.waitFor((m) => m.registered, { timeout: 30000 });
  await session.waitForWindow("Lanternwell");
  return { shell, watcher };
}

async function close() {
  await session.tool("wmctrl", ["-c", "Lanternwell"]);
}

// Each case brings the desktop to its state around a running shell, then closes the window.
const CASES = [
  {
    name: "no watcher on the bus",
    prepare: async (launch) => {
      const shell = launch();
      await session.waitForWindow("Lanternwell");
      return shell;
    },
    hides: false,
  },
  {
    name: "a watcher without a registered host",
    prepare: async (launch) => (await withWatcher(launch, { host: false })).shell,
    hides: false,
  },
  {
    name: "a host that registers after the start",
    prepare: async (launch) => {
      const { shell, watcher } = await withWatcher(launch, { host: false });
      await bus.host("register-host");
      await watcher.waitFor((m) => m.host);
      return shell;
    },
    hides: true,
  },
  {
    name: "a watcher with a host that appears after the start",
    prepare: async (launch) => {
      const shell = launch();
      await session.waitForWindow("Lanternwell");
      const watcher = await bus.watcher();
      // The item registers with the new watcher as it always has.
      await watcher.waitFor((m) => m.registered, { timeout: 30000 });
      return shell;
    },
    hides: true,
  },
];

for (const { name, prepare, hides } of CASES) {
  test(`${name}: closing ${hides ? "hides the window" : "ends the program with 0"}`, { skip: !PROGRAM }, async () => {
    const launch = await start();
    const shell = await prepare(launch);
    // The notices about the host reach the program over the bus; give them a moment to land.
    await sleep(300);
    await close();
    if (hides) {
      await waitFor(async () => (await session.visibleWindows()).length === 0, { what: "the window to hide" });
      assert.equal(await exitOf(shell, 1000), null, "the shell is still running");
      // A second launch brings it back, so the learner is not stranded.
      assert.deepEqual(await exitOf(launch(), 30000), { code: 0, signal: null });
      await session.waitForWindow("Lanternwell");
    } else {
      assert.deepEqual(await exitOf(shell, 20000), { code: 0, signal: null }, shell.stderr.slice(-4000));
    }
  });
}
