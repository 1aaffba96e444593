// The tray icon in a real tray host (gtk-sni-tray-standalone, whose menus are libdbusmenu-gtk3's): the
// program's icon appears in the bar, a left click brings the window forward, and a right click opens the
// menu, from which a reminder is sent with the keyboard.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn, spawnSync } from "node:child_process";
import path from "node:path";
import { Session, PROGRAM, waitFor, sleep } from "./lib/session.mjs";
import { TrayBus } from "./lib/tray-peers.mjs";

const HOST_BINARY = "gtk-sni-tray-standalone";
const hasHost = spawnSync("sh", ["-c", `command -v ${HOST_BINARY}`]).status === 0;
const SCREEN = { width: 1200, height: 700 };
// The bar runs along the top, 32 pixels high, with the only icon at its end.
const ICON = [SCREEN.width - 16, 16];

let session;
let bus;
let server;
let host;
let app;

before(async () => {
  if (!PROGRAM || !hasHost) return;
  session = await Session.start({ screen: `${SCREEN.width}x${SCREEN.height}x24` });
  bus = await TrayBus.start(session);
  server = await bus.notificationServer();
  const watcher = await bus.watcher();
  host = spawn(HOST_BINARY, ["--top", "--end", "-s", "32"], { env: { ...session.env, ...bus.env }, stdio: "ignore" });
  app = session.launch(PROGRAM, [], { env: bus.env });
  await watcher.waitFor((m) => m.registered, { timeout: 30000 });
  await session.waitForWindow("Lanternwell");
});

after(async () => {
  host?.kill();
  app?.kill();
  bus?.stop();
  await session?.stop();
});

async function iconPixel() {
  const out = await session.tool("import", ["-window", "root", "-crop", `1x1+${ICON[0]}+${ICON[1]}`, "txt:-"]);
  return out.split("\n")[1] ?? "";
}

test("a real host shows the icon and acts on left and right clicks", { skip: !PROGRAM || !hasHost }, async () => {
  // The lantern is drawn where the host puts the item.
  await waitFor(async () => !/#000000/.test(await iconPixel()), { what: "the icon in the tray bar" });
  await session.screenshot(path.join(session.root, "tray-host.png"));

  await session.tool("wmctrl", ["-c", "Lanternwell"]);
  await waitFor(async () => (await session.visibleWindows()).length === 0, { what: "the window to hide" });
  await session.tool("xdotool", ["mousemove", String(ICON[0]), String(ICON[1]), "click", "1"]);
  await session.waitForWindow("Lanternwell");

  await session.tool("wmctrl", ["-c", "Lanternwell"]);
  await waitFor(async () => (await session.visibleWindows()).length === 0, { what: "the window to hide" });
  await session.tool("xdotool", ["mousemove", String(ICON[0]), String(ICON[1]), "click", "3"]);
  await sleep(1000);
  // The second item of the open menu is "Send a study reminder".
  await session.tool("xdotool", ["key", "Down", "Down", "Return"]);
  const shown = await server.waitFor((m) => m.summary !== undefined);
  assert.equal(shown.summary, "Lanternwell");
  // A right click and the reminder leave the window hidden.
  assert.deepEqual(await session.visibleWindows(), []);
});
