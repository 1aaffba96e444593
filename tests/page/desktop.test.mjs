// The desktop script in a real Chromium: it is evaluated into a loaded document the way the shell does after
// every finished load, and then driven with real and synthetic input.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, startServer, readRepoFile, screenshot } from "./lib/browser.mjs";

const DESKTOP_SCRIPT = await readRepoFile("scripts/desktop.js");

// Small documents that show one fault each; the demo course pages stand in for the real course site.
const routes = {
  "/plain.html": { type: "text/html", body: "<!DOCTYPE html><html><head><title>p</title></head><body>" +
    "<p>plain</p></body></html>" },
  "/headless.xhtml": { type: "application/xhtml+xml",
    body: "<html xmlns='http://www.w3.org/1999/xhtml'><head><title>x</title></head></html>" },
  "/drawing.svg": { type: "image/svg+xml",
    body: "<svg xmlns='http://www.w3.org/2000/svg' width='100' height='100'><rect width='10' height='10'/></svg>" },
};

let harness;
let server;
let origin;

before(async () => {
  harness = await launchBrowser();
  server = await startServer({ routes, root: "demo" });
  origin = server.origin;
});

after(async () => {
  await harness?.close();
  await server?.close();
});

async function openPage(pathname, { clock = false } = {}) {
  const page = await harness.newPage({ viewport: { width: 1100, height: 700 } });
  if (clock) {
    await page.clock.install();
  }
  await page.goto(origin + pathname);
  if (clock) {
    // Stop the fake clock's own flow, so that only runFor moves time on.
    await page.clock.pauseAt(await page.evaluate(() => Date.now() + 1000));
  }
  return page;
}

// What the shell does after a finished load: evaluate the script in the top-level document.
async function inject(page, times = 1) {
  for (let i = 0; i < times; i++) {
    await page.evaluate(DESKTOP_SCRIPT);
  }
}

// Replaces history.back/forward with recorders so that a shortcut's effect can be counted in one document.
async function spyHistory(page) {
  await page.evaluate(() => {
    window.__calls = [];
    history.back = () => window.__calls.push("back");
    history.forward = () => window.__calls.push("forward");
  });
}

// Dispatches a synthetic event at an element and reports whether the page's default action was prevented
// and what the history recorder saw.
async function dispatch(page, selector, kind, init) {
  return page.evaluate(([selector, kind, init]) => {
    window.__calls = [];
    const Type = kind.startsWith("key") ? KeyboardEvent : MouseEvent;
    const event = new Type(kind, { bubbles: true, cancelable: true, ...init });
    document.querySelector(selector).dispatchEvent(event);
    return {
      prevented: event.defaultPrevented,
      calls: window.__calls.slice(),
      study: document.documentElement.classList.contains("lwl-study"),
    };
  }, [selector, kind, init]);
}

const shown = (page) => page.evaluate(() => document.getElementById("lwl-titlebar").classList.contains("lwl-show"));

test("repeated runs leave one style, one strip and one set of shortcuts", async () => {
  const page = await openPage("/plain.html");
  await page.goto(origin + "/index.html");
  await page.goto(origin + "/lesson.html");
  await inject(page, 3);

  const counts = await page.evaluate(() => ({
    styles: document.querySelectorAll("#lwl-desktop-style").length,
    strips: document.querySelectorAll("#lwl-titlebar").length,
  }));
  assert.deepEqual(counts, { styles: 1, strips: 1 });

  await page.keyboard.press("Control+Shift+F");
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("lwl-study")), true);
  await inject(page);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("lwl-study")), true,
    "a later run leaves study mode as it was");

  // The single mouse listener must reveal the strip that is in the document now, not a replaced one.
  await page.mouse.move(300, 10);
  assert.equal(await shown(page), true);

  await Promise.all([page.waitForURL(origin + "/index.html"), page.keyboard.press("Alt+ArrowLeft")]);
  await page.waitForTimeout(300);
  assert.equal(page.url(), origin + "/index.html", "Alt+Left goes back exactly one entry");

  await inject(page);
  assert.equal(await page.evaluate(() => document.documentElement.classList.contains("lwl-study")), false,
    "a new document starts with study mode off");
  await page.close();
});

test("documents without a body get the styles and shortcuts but no strip", async (t) => {
  const cases = [
    { name: "XHTML with a head only", url: "/headless.xhtml", prepare: null, parent: "head" },
    { name: "SVG document", url: "/drawing.svg", prepare: null, parent: "svg" },
    { name: "body removed", url: "/plain.html", prepare: () => document.body.remove(), parent: "head" },
    { name: "body and head removed", url: "/plain.html",
      prepare: () => { document.body.remove(); document.head.remove(); }, parent: "html" },
  ];
  for (const c of cases) {
    await t.test(c.name, async () => {
      const page = await openPage(c.url);
      if (c.prepare) {
        await page.evaluate(c.prepare);
      }
      await inject(page, 2);
      const state = await page.evaluate(() => {
        const style = document.querySelectorAll("#lwl-desktop-style");
        return {
          styles: style.length,
          parent: style[0]?.parentNode.localName,
          strip: !!document.getElementById("lwl-titlebar"),
          variable: getComputedStyle(document.documentElement).getPropertyValue("--lwl-tb").trim(),
        };
      });
      assert.deepEqual(state, { styles: 1, parent: c.parent, strip: false, variable: "30px" });
      await spyHistory(page);
      const study = await dispatch(page, ":root", "keydown", { key: "F", ctrlKey: true, shiftKey: true });
      assert.equal(study.study, true);
      await page.close();
    });
  }
});

test("the strip shows within 44 px of the top and hides 450 ms after the pointer leaves", async () => {
  const page = await openPage("/index.html", { clock: true });
  await inject(page);
  assert.equal(await shown(page), false, "hidden until the pointer moves");

  await page.mouse.move(500, 44);
  assert.equal(await shown(page), true);
  await page.mouse.move(500, 45);
  await page.clock.runFor(449);
  assert.equal(await shown(page), true, "still shown just before the delay ends");
  await page.clock.runFor(1);
  assert.equal(await shown(page), false);

  await page.mouse.move(500, 20);
  await page.mouse.move(500, 300);
  await page.clock.runFor(300);
  await page.mouse.move(500, 44);
  await page.clock.runFor(1000);
  assert.equal(await shown(page), true, "coming back within the delay cancels the hide");

  await page.mouse.move(500, 300);
  await page.mouse.move(500, 400);
  await page.clock.runFor(450);
  assert.equal(await shown(page), false, "one pending hide, restarted by each move below the line");

  await page.evaluate(() => document.querySelector(".lwl-tb-controls")
    .dispatchEvent(new MouseEvent("mouseenter")));
  assert.equal(await shown(page), true, "entering a group reveals the buttons");
  await page.close();
});

test("keyboard and mouse shortcuts", async (t) => {
  const page = await openPage("/lesson.html");
  await inject(page, 2);
  await spyHistory(page);
  const cases = [
    ["Alt+Left goes back", "keydown", { key: "ArrowLeft", altKey: true }, true, ["back"]],
    ["Alt+Right goes forward", "keydown", { key: "ArrowRight", altKey: true }, true, ["forward"]],
    ["Ctrl+Alt+Left still goes back", "keydown", { key: "ArrowLeft", altKey: true, ctrlKey: true }, true, ["back"]],
    ["Left alone is the page's", "keydown", { key: "ArrowLeft" }, false, []],
    ["Ctrl+Shift+F toggles study mode", "keydown", { key: "F", ctrlKey: true, shiftKey: true }, true, [], true],
    ["Caps Lock f toggles it back", "keydown", { key: "f", ctrlKey: true, shiftKey: true }, true, [], false],
    ["Ctrl+Alt+Shift+F toggles too", "keydown", { key: "F", ctrlKey: true, shiftKey: true, altKey: true },
      true, [], true],
    ["Ctrl+F alone does nothing", "keydown", { key: "f", ctrlKey: true }, false, [], true],
    ["Shift+F alone does nothing", "keydown", { key: "F", shiftKey: true }, false, [], true],
    ["side button 3 released goes back", "mouseup", { button: 3 }, true, ["back"]],
    ["side button 4 released goes forward", "mouseup", { button: 4 }, true, ["forward"]],
    ["side button 3 pressed is not handled", "mousedown", { button: 3 }, false, []],
    ["side button 4 pressed is not handled", "mousedown", { button: 4 }, false, []],
    ["left button is the page's", "mouseup", { button: 0 }, false, []],
    ["middle button is the page's", "mouseup", { button: 1 }, false, []],
    ["right button is the page's", "mouseup", { button: 2 }, false, []],
  ];
  for (const [name, kind, init, prevented, calls, study] of cases) {
    await t.test(name, async () => {
      const result = await dispatch(page, "#answer", kind, init);
      assert.equal(result.prevented, prevented);
      assert.deepEqual(result.calls, calls);
      if (study !== undefined) {
        assert.equal(result.study, study);
      }
    });
  }

  await t.test("a page handler that stops the event keeps the shortcut from acting", async () => {
    await page.evaluate(() => document.getElementById("answer")
      .addEventListener("keydown", (e) => e.stopPropagation()));
    const result = await dispatch(page, "#answer", "keydown", { key: "ArrowLeft", altKey: true });
    assert.deepEqual(result.calls, []);
  });
  await page.close();
});

test("a right click opens no context menu, also in a text field", async () => {
  const page = await openPage("/lesson.html");
  await inject(page, 2);
  await page.evaluate(() => {
    window.__menus = [];
    window.addEventListener("contextmenu", (e) => window.__menus.push(e.defaultPrevented));
  });
  await page.click("h1", { button: "right" });
  await page.click("#answer", { button: "right" });
  assert.deepEqual(await page.evaluate(() => window.__menus), [true, true]);
  await page.close();
});

test("title bar buttons act on the current window and keep their clicks to themselves", async () => {
  const page = await openPage("/index.html");
  await inject(page);
  await spyHistory(page);
  // The page interface appears only after the script has run, and is replaced before the last click: the
  // script must look the window up at every click.
  await page.evaluate(() => {
    window.__pageClicks = 0;
    document.body.addEventListener("click", () => window.__pageClicks++);
    const fakeWindow = (name) => ({
      minimize: () => { window.__calls.push(name + ".minimize"); return Promise.resolve(); },
      toggleMaximize: () => { window.__calls.push(name + ".toggleMaximize"); return Promise.resolve(); },
      close: () => { window.__calls.push(name + ".close"); return Promise.resolve(); },
    });
    window.__LANTERNWELL__ = { window: { getCurrentWindow: () => fakeWindow("first") } };
    window.__swap = () => { window.__LANTERNWELL__ = { window: { getCurrentWindow: () => fakeWindow("second") } }; };
  });

  const strip = await page.evaluate(() => {
    const bar = document.getElementById("lwl-titlebar");
    return {
      drag: bar.getAttribute("data-lw-drag-region"),
      parentIsBody: bar.parentNode === document.body,
      groups: [...bar.children].map((g) => [g.className,
        [...g.children].map((b) => [b.className, b.title, b.textContent])]),
    };
  });
  assert.deepEqual(strip, {
    drag: "",
    parentIsBody: true,
    groups: [
      ["lwl-tb-nav", [["lwl-tb-btn lwl-back", "Back (Alt+Left)", "\u2190"],
        ["lwl-tb-btn lwl-fwd", "Forward (Alt+Right)", "\u2192"]]],
      ["lwl-tb-controls", [["lwl-tb-btn lwl-min", "Minimize", "\u2013"],
        ["lwl-tb-btn lwl-max", "Maximize", "\u25a1"],
        ["lwl-tb-btn lwl-close", "Close", "\u2715"]]],
    ],
  });

  await page.mouse.move(600, 10);
  for (const button of [".lwl-back", ".lwl-fwd", ".lwl-min", ".lwl-max"]) {
    await page.click(button);
  }
  await page.evaluate(() => window.__swap());
  await page.click(".lwl-close");
  assert.deepEqual(await page.evaluate(() => window.__calls),
    ["back", "forward", "first.minimize", "first.toggleMaximize", "second.close"]);
  assert.equal(await page.evaluate(() => window.__pageClicks), 0, "no click reaches the page");
  await page.close();
});

test("the course page makes room for the strip and study mode hides the side bar", async () => {
  const page = await openPage("/index.html");
  const layout = () => page.evaluate(() => {
    const aside = getComputedStyle(document.querySelector("aside"));
    const main = getComputedStyle(document.querySelector("main"));
    return {
      desktop: document.documentElement.classList.contains("lwl-desktop"),
      asideTop: aside.top,
      asideHeight: aside.height,
      asideDisplay: aside.display,
      mainTop: main.paddingTop,
      mainLeft: main.paddingLeft,
      badgeTop: getComputedStyle(document.querySelector("main .top-6.right-6")).top,
    };
  });
  const plain = await layout();
  await inject(page);
  assert.deepEqual(await layout(), {
    desktop: true,
    asideTop: "30px",
    asideHeight: "670px",
    asideDisplay: plain.asideDisplay,
    mainTop: "30px",
    mainLeft: plain.mainLeft,
    badgeTop: "54px",
  });

  await page.mouse.move(600, 10);
  await page.waitForTimeout(250);
  await screenshot(page, "desktop-strip");

  await page.evaluate(() => window.__lwlToggleStudyMode());
  const study = await layout();
  assert.equal(study.asideDisplay, "none");
  assert.equal(study.mainLeft, "0px");
  await screenshot(page, "desktop-study");
  await page.close();
});
