// The embedded sign-in test page (ui/index.html) in a real Chromium, served byte for byte from the file that the
// build compresses into the program.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { REPO, launchBrowser, startServer, stubPageInterface, deferred, screenshot } from "./lib/browser.mjs";

const PAGE_BYTES = await readFile(path.join(REPO, "ui/index.html"));
const RED = "rgb(248, 113, 113)";
const GREEN = "rgb(74, 222, 128)";

let harness;
let server;

before(async () => {
  harness = await launchBrowser();
  // No charset in the header: the page must declare its own encoding.
  server = await startServer({ routes: { "/index.html": { body: PAGE_BYTES, type: "text/html" } } });
});

after(async () => {
  await harness?.close();
  await server?.close();
});

async function openTestPage(setUp) {
  const page = await harness.newPage({ viewport: { width: 900, height: 640 } });
  const stub = setUp ? await setUp(page) : undefined;
  await page.goto(server.url("/index.html"));
  return { page, stub };
}

const result = (page) =>
  page.locator("#out").evaluate((out) => ({
    text: out.textContent,
    cls: out.className,
    color: getComputedStyle(out).color,
  }));

test("the file is the page as designed: CRLF lines, UTF-8 texts, the look", async () => {
  const source = PAGE_BYTES.toString("utf8");
  assert.ok(source.startsWith("<!DOCTYPE html>\r\n"));
  assert.equal(source.split("\n").length, source.split("\r\n").length, "every line ends with CR LF");

  const { page } = await openTestPage();
  try {
    const facts = await page.evaluate(() => {
      const style = (selector) => getComputedStyle(document.querySelector(selector));
      const button = style("#btn");
      const out = style("#out");
      return {
        title: document.title,
        lang: document.documentElement.lang,
        charset: document.characterSet,
        viewport: document.querySelector("meta[name=viewport]").content,
        heading: document.querySelector("h1").textContent,
        subtitle: document.querySelector("h1 + p").innerText,
        background: style("body").backgroundColor,
        text: style("body").color,
        button: [document.querySelector("#btn").textContent, button.backgroundColor, button.color,
          button.fontSize, button.fontWeight, button.padding, button.borderRadius, button.cursor],
        out: [document.querySelector("#out").textContent, out.backgroundColor, out.borderTop, out.whiteSpace,
          out.wordBreak, out.textAlign, out.fontSize],
      };
    });
    assert.deepEqual(facts, {
      title: "LWL Desktop — Google Login Test",
      lang: "en",
      charset: "UTF-8",
      viewport: "width=device-width, initial-scale=1.0",
      heading: "Lanternwell — Desktop Login Test",
      subtitle: "Click the button. Your real browser will open for Google sign-in, " +
        "then the ID token appears below — proving the desktop login flow works.",
      background: "rgb(11, 15, 26)",
      text: "rgb(230, 233, 240)",
      button: ["Sign in with Google", "rgb(79, 124, 255)", "rgb(255, 255, 255)", "16px", "600", "14px 28px",
        "10px", "pointer"],
      out: ["Ready.", "rgb(19, 26, 43)", "1px solid rgb(36, 48, 73)", "pre-wrap", "break-all", "left", "13px"],
    });
    await screenshot(page, "index-page-ready");
  } finally {
    await page.close();
  }
});

test("without the page interface a click says so in red and leaves the button enabled", async () => {
  const { page } = await openTestPage();
  try {
    await page.click("#btn");
    assert.deepEqual(await result(page), {
      text: "__LANTERNWELL__ not available — not running inside the desktop app.",
      cls: "err",
      color: RED,
    });
    assert.equal(await page.isEnabled("#btn"), true);
  } finally {
    await page.close();
  }
});

test("a failed call shows the opening message, then FAILED with the error in red, and enables the button", async () => {
  // The app's bridge rejects with a text; other rejections show their message, else their JSON form.
  const rejections = [
    ["Command desktop_google_sign_in not found", "Command desktop_google_sign_in not found"],
    [new Error("browser closed"), "browser closed"],
    [{ code: 42, reason: "denied" }, '{"code":42,"reason":"denied"}'],
  ];
  for (const [rejection, shown] of rejections) {
    const answer = deferred();
    const { page, stub } = await openTestPage((p) => stubPageInterface(p, { invoke: () => answer.promise }));
    try {
      await page.click("#btn");
      await page.waitForFunction(() => document.querySelector("#btn").disabled);
      assert.deepEqual(await result(page), {
        text: "Opening your browser for Google sign-in…",
        cls: "",
        color: "rgb(230, 233, 240)",
      });
      answer.reject(rejection);
      await page.waitForFunction(() => !document.querySelector("#btn").disabled);
      assert.deepEqual(await result(page), { text: `FAILED ❌\n\n${shown}`, cls: "err", color: RED });
      assert.deepEqual(stub.calls.map((call) => call.cmd), ["desktop_google_sign_in"]);
      assert.equal(stub.calls[0].args, undefined);
      if (typeof rejection === "string") await screenshot(page, "index-page-failed");
    } finally {
      await page.close();
    }
  }
});

test("a token shows SUCCESS with its first 64 characters and its length in green", async () => {
  const token = "eyJhbGciOiJSUzI1NiJ9." + "x".repeat(43) + "TAIL-NOT-SHOWN" + "y".repeat(30);
  const { page } = await openTestPage((p) => stubPageInterface(p, { invoke: async () => token }));
  try {
    await page.click("#btn");
    await page.waitForFunction(() => document.querySelector("#out").className === "ok");
    assert.deepEqual(await result(page), {
      text: `SUCCESS ✅  Google ID token received:\n\n${token.slice(0, 64)}…\n\n(length: ${token.length} chars)`,
      cls: "ok",
      color: GREEN,
    });
    assert.ok(!(await result(page)).text.includes("TAIL-NOT-SHOWN"));
    assert.equal(await page.isEnabled("#btn"), true);
    await screenshot(page, "index-page-success");
  } finally {
    await page.close();
  }
});
