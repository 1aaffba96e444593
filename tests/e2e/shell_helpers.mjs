// What the shell's end-to-end tests share: a course page that reports the desktop script's marks on the root
// element, the shell started with a test tray host watching it, and measurements of its X window.
import { waitFor } from "./lib/session.mjs";
import { html } from "./lib/servers.mjs";
import { TrayBus } from "./lib/tray-peers.mjs";

// A course page shaped like the real one (side bar, main area), which reports the root element's classes and
// whether the title bar strip is there every time they change.
export const COURSE_PAGE = `<!doctype html>
<html><head><meta charset="utf-8"><title>Course home</title>
<style>
  body { margin: 0; font: 16px sans-serif; background: #f6f4ef; }
  aside { position: fixed; left: 0; top: 0; bottom: 0; width: 220px; background: #27364a; color: #fff; padding: 16px; }
  main { padding-left: 252px; }
  .top-6.right-6 { position: absolute; top: 1.5rem; right: 1.5rem; background: #e9a23b; padding: 6px 12px; }
</style></head>
<body>
  <aside><h2>Lanternwell</h2><p>Course home</p><p>Lesson 1</p></aside>
  <main><div class="top-6 right-6">7-day streak</div><h1>Welcome back</h1><p>Your next lesson is waiting.</p></main>
  <script>
    (function () {
      let last = "";
      function report() {
        const state = {
          desktop: document.documentElement.classList.contains("lwl-desktop"),
          study: document.documentElement.classList.contains("lwl-study"),
          titlebar: !!document.getElementById("lwl-titlebar"),
          buttons: !!document.querySelector("#lwl-titlebar.lwl-show"),
        };
        const text = JSON.stringify(state);
        if (text === last) return;
        last = text;
        fetch("/__report", { method: "POST", headers: { "content-type": "text/plain" },
                             body: JSON.stringify({ page: "course", ...state }) }).catch(() => {});
      }
      new MutationObserver(report).observe(document.documentElement, { attributes: true, childList: true, subtree: true });
      report();
    })();
  </script>
</body></html>`;

export function servePage(url, req, res) {
  if (url.pathname === "/") return html(res, COURSE_PAGE);
  return html(res, "not here", 404);
}

// The latest state the course page reported.
export function pageState(web) {
  return web.reports.filter((r) => r.page === "course").at(-1);
}

export function waitForPage(web, predicate, what) {
  return waitFor(() => {
    const state = pageState(web);
    return state && predicate(state) ? state : null;
  }, { timeout: 30000, what });
}

// A sanitizer build reads its options from the environment, which the session does not pass on by itself.
export function sanitizerOptions() {
  const names = ["ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"];
  return Object.fromEntries(names.filter((name) => process.env[name]).map((name) => [name, process.env[name]]));
}

// The shell, on a bus of its own with the test tray host watching, so that its item registers at once. Later
// launches must share that bus (the single-instance hand-over goes over it): use `launch`.
export async function startShell(session, program) {
  const bus = await TrayBus.start(session);
  const watcher = await bus.watcher();
  const launch = (args = [], env = {}) =>
    session.launch(program, args, { env: { ...bus.env, ...sanitizerOptions(), ...env } });
  const shell = launch();
  const { registered } = await watcher.waitFor((m) => m.registered, { timeout: 30000 });
  const [window] = await session.waitForWindow("Lanternwell");
  return { shell, window, bus, launch, tray: new Tray(bus, registered) };
}

export class Tray {
  constructor(bus, service) {
    this.bus = bus;
    this.service = service;
  }

  // A left click on the icon, as a tray host sends it.
  activate() {
    return this.bus.host("call", this.service, "Activate", 0, 0);
  }

  // Is the item still on the bus?
  present() {
    return this.bus.host("props", this.service).then(() => true, () => false);
  }

  // A click on the menu entry with this text.
  async choose(label) {
    const { layout } = await this.bus.host("menu", this.service);
    const entry = layout.children.find((child) => child.properties.label === label);
    if (!entry) throw new Error(`no menu entry "${label}"`);
    return this.bus.host("click", this.service, entry.id);
  }
}

// Geometry and state of an X window as xwininfo and xprop report them.
export async function windowInfo(session, id) {
  const info = await session.tool("xwininfo", ["-id", id]);
  const field = (name) => info.match(new RegExp(`${name}:\\s+(\\S+)`))?.[1];
  const props = await session.tool("xprop", ["-id", id, "_NET_WM_STATE", "_NET_FRAME_EXTENTS"]);
  return {
    x: Number(field("Absolute upper-left X")),
    y: Number(field("Absolute upper-left Y")),
    width: Number(field("Width")),
    height: Number(field("Height")),
    mapped: field("Map State") === "IsViewable",
    hidden: /_NET_WM_STATE_HIDDEN/.test(props),
    frame: props.match(/_NET_FRAME_EXTENTS\(CARDINAL\) = ([\d, ]+)/)?.[1]?.split(",").map(Number),
  };
}

export async function activeWindow(session) {
  return (await session.tool("xdotool", ["getactivewindow"]).catch(() => "")).trim();
}

export function waitForWindowState(session, id, predicate, what) {
  return waitFor(async () => {
    const info = await windowInfo(session, id).catch(() => null);
    return info && predicate(info) ? info : null;
  }, { timeout: 15000, what });
}

// How a launched program ended, or null if it is still running after `ms`; no timer outlives the answer.
export function exitOf(launched, ms) {
  let timer;
  const late = new Promise((resolve) => (timer = setTimeout(() => resolve(null), ms)));
  return Promise.race([launched.exited, late]).finally(() => clearTimeout(timer));
}
