// The drag region of the page interface, with the real program and its title bar strip: a left press on the
// strip moves the window with the pointer, a double press maximizes it, both through the bridge's check.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import path from "node:path";
import { Session, PROGRAM, sleep, waitFor } from "./lib/session.mjs";
import { TestWeb, html } from "./lib/servers.mjs";

let session;
let web;

before(async () => {
  web = await TestWeb.start((url, req, res) =>
    html(res, `<!doctype html><title>Course</title><body style="margin:0"><main>Lesson</main>`));
  session = await Session.start({ screen: "1600x1000x24" });
});

afterEach(() => session.endAll());

after(async () => {
  await session?.stop();
  await web?.stop();
});

async function geometry(id) {
  const out = await session.tool("xdotool", ["getwindowgeometry", "--shell", id]);
  return Object.fromEntries(out.trim().split("\n").map((l) => l.split("=")).map(([k, v]) => [k, Number(v)]));
}

const xdo = (...args) => session.tool("xdotool", args.map(String));

test("pressing on the title bar strip drags the window; a double press maximizes it", { skip: !PROGRAM }, async () => {
  session.launch(PROGRAM);
  const [id] = await session.waitForWindow("Lanternwell");
  await waitFor(() => web.requests.length > 0, { what: "the course page" });
  await sleep(2000);
  const start = await geometry(id);
  assert.deepEqual([start.WIDTH, start.HEIGHT], [1400, 900]);
  // The strip's middle, below the window's top resize border.
  const x = start.X + 700;
  const y = start.Y + 15;
  await xdo("mousemove", x, y);
  await sleep(300);
  await xdo("mousedown", 1);
  await sleep(300);
  for (let step = 1; step <= 10; step++) {
    await xdo("mousemove", x - 10 * step, y + 10 * step);
    await sleep(30);
  }
  await xdo("mouseup", 1);
  const moved = await waitFor(async () => {
    const now = await geometry(id);
    return now.Y > start.Y + 50 ? now : null;
  }, { timeout: 5000, what: "the window to move" });
  assert.ok(moved.X < start.X - 50, `moved to ${moved.X},${moved.Y}`);

  await xdo("mousemove", moved.X + 700, moved.Y + 15);
  await sleep(300);
  await xdo("click", "--repeat", 2, "--delay", 80, 1);
  await waitFor(async () => (await geometry(id)).WIDTH === 1600, { timeout: 5000, what: "the window to maximize" });
  await session.screenshot(path.join(session.root, "maximized.png"));
});
