// Chinese text in the shell's window is drawn with real glyphs: two different characters look different, and
// neither looks like what the page shows for a code point that no font has (the fallback box). On a machine
// without a CJK font all three are the same box.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { execFile } from "node:child_process";
import { mkdir } from "node:fs/promises";
import path from "node:path";
import { promisify } from "node:util";
import { Session, PROGRAM, waitFor } from "./lib/session.mjs";
import { TestWeb, html } from "./lib/servers.mjs";
import { startShell, windowInfo } from "./shell_helpers.mjs";

const run = promisify(execFile);
const ARTIFACTS = path.join(process.env.LW_E2E_BUILD_DIR ?? process.cwd(), "e2e-artifacts");
// Each text in a square cell of its own, well below the title bar strip; U+0378 is not assigned.
const CELL = 160;
const TOP = 200;
const TEXTS = [
  { name: "ni", text: "你", left: 100 },
  { name: "hao", text: "好", left: 300 },
  { name: "unassigned", text: "&#x378;", left: 500 },
];
const PAGE = `<!doctype html>
<html lang="en"><head><meta charset="utf-8"><title>Course home</title>
<style>
  body { margin: 0; background: #fff; }
  span { position: absolute; top: ${TOP}px; width: ${CELL}px; height: ${CELL}px; font: 120px/${CELL}px sans-serif;
         color: #000; text-align: center; }
</style></head>
<body>${TEXTS.map((t) => `<span style="left: ${t.left}px">${t.text}</span>`).join("")}
<script>onload = () => fetch("/__report", { method: "POST", body: JSON.stringify({ page: "cjk" }) });</script>
</body></html>`;

let session;
let web;
let bus;
let window;

before(async () => {
  if (!PROGRAM) return;
  await mkdir(ARTIFACTS, { recursive: true });
  web = await TestWeb.start((url, req, res) => (url.pathname === "/" ? html(res, PAGE) : html(res, "", 404)));
  session = await Session.start();
  ({ window, bus } = await startShell(session, PROGRAM));
  await web.waitForReport((r) => r.page === "cjk");
});

after(async () => {
  bus?.stop();
  await session?.stop();
  await web?.stop();
});

// How many pixels of two pictures differ by more than a little.
async function differingPixels(a, b) {
  try {
    await run("compare", ["-metric", "AE", "-fuzz", "10%", a, b, "null:"]);
    return 0;
  } catch (error) {
    const count = Number(error.stderr.trim());
    if (Number.isNaN(count)) throw error;
    return count;
  }
}

// The share of a picture's pixels that are ink (dark).
async function ink(file) {
  const { stdout } = await run("convert", [file, "-colorspace", "gray", "-threshold", "50%", "-format", "%[fx:1-mean]", "info:"]);
  return Number(stdout);
}

// Screenshots until the page has painted its cells: the box drawn for the unassigned code point, which is drawn
// with or without a CJK font, shows that it has. Resolves with each cell's picture.
async function paintedCells() {
  const w = await windowInfo(session, window);
  const screen = path.join(ARTIFACTS, "cjk-text.png");
  return waitFor(async () => {
    await session.screenshot(screen);
    const cells = {};
    for (const { name, left } of TEXTS) {
      cells[name] = path.join(session.root, `${name}.png`);
      await run("convert", [screen, "-crop", `${CELL}x${CELL}+${w.x + left}+${w.y + TOP}`, "+repage", cells[name]]);
    }
    return (await ink(cells.unassigned)) > 0.01 ? cells : null;
  }, { timeout: 30000, interval: 500, what: "the page's first paint" });
}

test("Chinese characters are drawn with their own glyphs, not the fallback box", { skip: !PROGRAM }, async () => {
  const cells = await paintedCells();
  for (const name of ["ni", "hao"]) assert.ok((await ink(cells[name])) > 0.03, `${name} is drawn at all`);
  // A glyph of each character is much more than a box's outline; different characters differ widely.
  const floor = CELL * CELL * 0.02;
  assert.ok((await differingPixels(cells.ni, cells.hao)) > floor, "你 and 好 look alike: both are the fallback box");
  assert.ok((await differingPixels(cells.ni, cells.unassigned)) > floor, "你 looks like the fallback box");
  assert.ok((await differingPixels(cells.hao, cells.unassigned)) > floor, "好 looks like the fallback box");
});
