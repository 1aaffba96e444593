// The tray icon of the real program as a tray host sees it: registration with the watcher, its properties
// and menu, and what the host's requests do to the main window.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { PROGRAM, waitFor, sleep } from "./lib/session.mjs";
import { startWithTray } from "./lib/tray-peers.mjs";

let session;
let bus;
let watcher;
let app;
let item;

async function activeWindowName() {
  return session.tool("xdotool", ["getactivewindow", "getwindowname"]).then((s) => s.trim(), () => "");
}

before(async () => {
  if (!PROGRAM) return;
  ({ session, bus, watcher, app, item } = await startWithTray());
});

after(async () => {
  app?.kill();
  bus?.stop();
  await session?.stop();
});

test("the item registers under its own name and shows the icon, title and tooltip", { skip: !PROGRAM }, async () => {
  assert.match(item, new RegExp(`^org\\.kde\\.StatusNotifierItem-${app.child.pid}-1$`));
  const props = await bus.host("props", item);
  assert.equal(props.Category, "ApplicationStatus");
  assert.equal(props.Id, "main-tray");
  assert.equal(props.Title, "Lanternwell");
  assert.equal(props.Status, "Active");
  assert.equal(props.ItemIsMenu, false);
  assert.equal(props.Menu, "/MenuBar");
  assert.deepEqual(props.ToolTip, { icon: "", pixmaps: 0, title: "Lanternwell", text: "" });
  assert.equal(props.IconPixmap.length, 1);
  const [pixmap] = props.IconPixmap;
  assert.deepEqual([pixmap.width, pixmap.height, pixmap.bytes], [32, 32, 32 * 32 * 4]);
});

test("the menu holds the four items with their texts and nothing else", { skip: !PROGRAM }, async () => {
  const menu = await bus.host("menu", item);
  assert.equal(menu.properties.Version, 3);
  const items = menu.layout.children.map((c) => c.properties);
  assert.deepEqual(
    items.map((p) => p.label),
    ["Open Lanternwell", "Send a study reminder", "Toggle study mode (Ctrl+Shift+F)", "Quit"],
  );
  for (const p of items) {
    assert.deepEqual(Object.keys(p).sort(), ["enabled", "label", "type", "visible"], "no shortcut or accelerator");
    assert.equal(p.enabled, true);
    assert.equal(p.visible, true);
  }
  assert.deepEqual(menu.unset, { "icon-name": "", shortcut: [], "toggle-type": "", label: "Open Lanternwell" });
  // Hosts built on libdbusmenu read the items through GetGroupProperties.
  assert.deepEqual(
    menu.group.filter((g) => g.id !== 0).map((g) => g.properties.label),
    items.map((p) => p.label),
  );
});

test("a host that comes later is told about the item", { skip: !PROGRAM }, async () => {
  watcher.stop();
  await sleep(300);
  watcher = await bus.watcher();
  const again = await watcher.waitFor((m) => m.registered);
  assert.equal(again.registered, item);
});

test("a right click leaves the window alone; Activate shows and focuses it", { skip: !PROGRAM }, async () => {
  await session.tool("wmctrl", ["-c", "Lanternwell"]);
  await waitFor(async () => (await session.visibleWindows()).length === 0, { what: "the window to hide" });

  await bus.host("call", item, "ContextMenu", 5, 5);
  await bus.host("call", item, "SecondaryActivate", 5, 5);
  await sleep(500);
  assert.deepEqual(await session.visibleWindows(), []);

  await bus.host("call", item, "Activate", 5, 5);
  await session.waitForWindow("Lanternwell");
  await waitFor(async () => (await activeWindowName()) === "Lanternwell", { what: "the window to take focus" });
});

test("Quit from the menu ends the program with exit code 0", { skip: !PROGRAM }, async () => {
  const menu = await bus.host("menu", item);
  const quit = menu.layout.children.find((c) => c.properties.label === "Quit");
  await bus.host("click", item, quit.id);
  const ended = await app.exitWithin(15000);
  assert.deepEqual(ended, { code: 0, signal: null });
});
