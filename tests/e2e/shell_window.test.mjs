// The shell's main window and tray on a real desktop session: geometry, close-to-hide, bringing the window
// back from the tray or by a second launch, study mode from the tray menu, and quitting.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { mkdir, stat } from "node:fs/promises";
import path from "node:path";
import { Session, PROGRAM, sleep } from "./lib/session.mjs";
import { TestWeb } from "./lib/servers.mjs";
import {
  activeWindow,
  exitOf,
  pageState,
  servePage,
  startShell,
  waitForPage,
  waitForWindowState,
  windowInfo,
} from "./shell_helpers.mjs";

const STUDY = "Toggle study mode (Ctrl+Shift+F)";
// The screen is 1600 × 1000 and openbox reserves nothing of it, so the work area is the whole screen.
const CENTRED = { x: (1600 - 1400) / 2, y: (1000 - 900) / 2 };
const ARTIFACTS = path.join(process.env.LW_E2E_BUILD_DIR ?? process.cwd(), "e2e-artifacts");

let session;
let web;
let shell;
let id;
let tray;
let bus;
let launch;

before(async () => {
  if (!PROGRAM) return;
  await mkdir(ARTIFACTS, { recursive: true });
  web = await TestWeb.start(servePage);
  session = await Session.start({ screen: "1600x1000x24" });
  ({ shell, window: id, tray, bus, launch } = await startShell(session, PROGRAM));
  await waitForPage(web, (s) => s.desktop && s.titlebar, "the desktop script in the course page");
});

after(async () => {
  bus?.stop();
  await session?.stop();
  await web?.stop();
});

const shown = () => waitForWindowState(session, id, (w) => w.mapped && !w.hidden, "the window shown");
const gone = () => waitForWindowState(session, id, (w) => !w.mapped, "the window hidden");

async function showFromTray() {
  await tray.activate();
  return shown();
}

test("the window opens undecorated and centred at 1400 × 900, and cannot be made smaller than 1024 × 700", { skip: !PROGRAM }, async () => {
  const info = await shown();
  assert.equal(info.width, 1400);
  assert.equal(info.height, 900);
  assert.equal(info.x, CENTRED.x);
  assert.equal(info.y, CENTRED.y);
  // The window manager draws no frame around it.
  assert.deepEqual(info.frame, [0, 0, 0, 0]);

  await session.tool("xdotool", ["windowsize", id, "600", "400"]);
  const small = await waitForWindowState(session, id, (w) => w.width !== 1400 || w.height !== 900, "a new size");
  assert.equal(small.width, 1024);
  assert.equal(small.height, 700);

  await session.tool("xdotool", ["windowsize", id, "1400", "900"]);
  await waitForWindowState(session, id, (w) => w.width === 1400 && w.height === 900, "the first size again");
  await session.tool("xdotool", ["windowmove", id, String(CENTRED.x), String(CENTRED.y)]);
});

const CLOSES = {
  "Alt+F4": async () => {
    await session.tool("xdotool", ["windowactivate", "--sync", id]);
    await session.tool("xdotool", ["key", "--clearmodifiers", "alt+F4"]);
  },
  "a window-manager close": () => session.tool("wmctrl", ["-i", "-c", id]),
  "the page's close button": async () => {
    const w = await windowInfo(session, id);
    // The close button is the strip's last, 30 px wide with 6 px to the right edge; the buttons show while the
    // pointer is near the top.
    const x = w.x + w.width - 6 - 15;
    const y = w.y + 15;
    await session.tool("xdotool", ["mousemove", String(x), String(y + 10)]);
    await sleep(100);
    await session.tool("xdotool", ["mousemove", String(x), String(y)]);
    await waitForPage(web, (s) => s.buttons, "the title bar buttons shown");
    // They fade in for 0.16 s and take the pointer at once.
    await sleep(200);
    await session.tool("xdotool", ["click", "1"]);
  },
};

for (const [name, close] of Object.entries(CLOSES)) {
  test(`${name} hides the window while the process and the tray item stay`, { skip: !PROGRAM }, async () => {
    await showFromTray();
    await close();
    await gone();
    await sleep(500);
    assert.equal(shell.child.exitCode, null, "the shell is still running");
    assert.ok(await tray.present(), "the tray item is still on the bus");
    assert.equal((await windowInfo(session, id)).mapped, false);
  });
}

test("the pages' data folder and the web cache are the user's alone", { skip: !PROGRAM }, async () => {
  for (const base of [session.env.XDG_DATA_HOME, session.env.XDG_CACHE_HOME]) {
    const folder = path.join(base, "com.lanternwell.desktop");
    assert.equal(((await stat(folder)).mode & 0o777).toString(8), "700", folder);
  }
});

test("the tray's Activate shows, restores and focuses a minimised window hidden by a close", { skip: !PROGRAM }, async () => {
  await showFromTray();
  await session.tool("xdotool", ["windowminimize", "--sync", id]);
  await waitForWindowState(session, id, (w) => w.hidden || !w.mapped, "the window minimised");
  await session.tool("wmctrl", ["-i", "-c", id]);
  await gone();

  await tray.activate();
  const info = await shown();
  assert.equal(info.hidden, false);
  assert.equal(await activeWindow(session), id);
});

test("study from the tray menu toggles lwl-study while the window stays hidden", { skip: !PROGRAM }, async () => {
  await showFromTray();
  await session.tool("wmctrl", ["-i", "-c", id]);
  await gone();
  assert.equal(pageState(web).study, false);

  await tray.choose(STUDY);
  await waitForPage(web, (s) => s.study, "study mode on");
  assert.equal((await windowInfo(session, id)).mapped, false, "study mode does not show the window");

  await tray.choose(STUDY);
  await waitForPage(web, (s) => !s.study, "study mode off again");
  assert.equal((await windowInfo(session, id)).mapped, false);
});

test("screenshots: the title bar strip shown, and study mode", { skip: !PROGRAM }, async () => {
  const w = await showFromTray();
  await session.tool("xdotool", ["mousemove", String(w.x + 700), String(w.y + 60)]);
  await sleep(100);
  await session.tool("xdotool", ["mousemove", String(w.x + 700), String(w.y + 12)]);
  await waitForPage(web, (s) => s.buttons, "the title bar buttons shown");
  await sleep(300);
  await session.screenshot(path.join(ARTIFACTS, "shell-strip.png"));

  await tray.choose(STUDY);
  await waitForPage(web, (s) => s.study, "study mode on");
  await sleep(300);
  await session.screenshot(path.join(ARTIFACTS, "shell-study.png"));
  await tray.choose(STUDY);
  await waitForPage(web, (s) => !s.study, "study mode off");
});

test("a second launch ends with 0 and brings the hidden window back", { skip: !PROGRAM }, async () => {
  await showFromTray();
  await session.tool("wmctrl", ["-i", "-c", id]);
  await gone();

  const second = launch(["--open", "https://elsewhere.example/", "a|b"]);
  const ended = await exitOf(second, 30000);
  assert.deepEqual(ended, { code: 0, signal: null }, second.stderr.slice(-4000));
  await shown();
  assert.equal(shell.child.exitCode, null);
  // The hand-over opens nothing: the page is still the course page, with no new window.
  assert.deepEqual(await session.visibleWindows("Lanternwell"), [id]);
});

test("a second launch without a display hands over, ends with 0 and brings the hidden window back", { skip: !PROGRAM }, async () => {
  await showFromTray();
  await session.tool("wmctrl", ["-i", "-c", id]);
  await gone();

  const second = launch([], { DISPLAY: undefined, WAYLAND_DISPLAY: undefined });
  const ended = await exitOf(second, 30000);
  assert.deepEqual(ended, { code: 0, signal: null }, second.stderr.slice(-4000));
  await shown();
  assert.equal(shell.child.exitCode, null);

  // A first instance (on a bus where none runs) still needs the display.
  const lone = session.launch(PROGRAM, [], { env: { DISPLAY: undefined, WAYLAND_DISPLAY: undefined } });
  assert.deepEqual(await exitOf(lone, 30000), { code: 101, signal: null });
  assert.match(lone.stderr, /cannot open the display/);
});

test("quit from the tray menu ends the process with exit code 0 while the window is hidden", { skip: !PROGRAM }, async () => {
  await session.tool("wmctrl", ["-i", "-c", id]);
  await gone();
  await tray.choose("Quit");
  const ended = await exitOf(shell, 20000);
  assert.deepEqual(ended, { code: 0, signal: null }, shell.stderr.slice(-4000));
});
