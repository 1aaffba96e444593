// The course pages' own notifications in the real program: the page's window.Notification and the global
// page interface both reach the desktop's notification server, and only from the admitted sites.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { Session, PROGRAM, waitFor } from "./lib/session.mjs";
import { TestWeb, html } from "./lib/servers.mjs";
import { TrayBus } from "./lib/tray-peers.mjs";

// Each page reports to its own origin: an https page may not post to a plain http address.
const REPORT = "/__report";

function page(label, body, next) {
  return `<!doctype html><title>${label}</title><script>
(async function () {
  const out = {};
  try {
    ${body}
  } catch (error) {
    out.thrown = String(error);
  }
  await fetch(${JSON.stringify(REPORT)}, { method: "POST", mode: "no-cors", headers: { "content-type": "text/plain" },
    body: JSON.stringify({ label: ${JSON.stringify(label)}, ...out }) });
  ${next ? `location.href = ${JSON.stringify(next)};` : ""}
})();
</script>`;
}

const COURSE = `
  out.permission = Notification.permission;
  out.requested = await new Promise((resolve) => Notification.requestPermission(resolve));
  out.noArguments = (() => {
    try {
      new Notification();
      return "made";
    } catch (error) {
      return error.name;
    }
  })();
  out.granted = await window.__LANTERNWELL__.notification.isPermissionGranted();
  out.shown = await new Promise((resolve) => {
    const n = new Notification("Hi", { body: "x" });
    n.onshow = () => resolve("show");
    n.onerror = () => resolve("error");
  });
  out.untitled = await window.__LANTERNWELL__.notification.sendNotification({ body: "no title here" });
  await window.__LANTERNWELL__.notification.sendNotification({ title: "Markup", body: "x & <b>y</b> > z" });
  out.badArgs = await window.__LANTERNWELL__.core.invoke("plugin:notification|notify", { title: 7 })
    .then(() => "resolved", (e) => String(e));
  out.other = await window.__LANTERNWELL__.core.invoke("plugin:notification|get_pending", {})
    .then(() => "resolved", (e) => String(e));`;

const ELSEWHERE = `
  out.refused = await window.__LANTERNWELL__.core.invoke("plugin:notification|notify", { title: "Evil", body: "x" })
    .then(() => "resolved", (e) => String(e));
  out.shown = await new Promise((resolve) => {
    const n = new Notification("Evil too");
    n.onshow = () => resolve("show");
    n.onerror = () => resolve("error");
  });`;

let session;
let bus;
let web;
let server;
let app;

before(async () => {
  if (!PROGRAM) return;
  web = await TestWeb.start((url, req, res) => {
    if (url.href === "https://lanternwell.example/") return html(res, page("course", COURSE, "https://evil.test/"));
    if (url.href === "https://evil.test/") return html(res, page("elsewhere", ELSEWHERE));
    return html(res, "not here", 404);
  });
  session = await Session.start();
  bus = await TrayBus.start(session);
  server = await bus.notificationServer({ markup: true });
  app = session.launch(PROGRAM, [], { env: bus.env });
});

after(async () => {
  app?.kill();
  bus?.stop();
  await session?.stop();
  await web?.stop();
});

test("a course page's notifications reach the desktop; another site's are refused", { skip: !PROGRAM }, async () => {
  const course = await web.waitForReport((r) => r.label === "course", { timeout: 60000 });
  assert.equal(course.thrown, undefined);
  assert.equal(course.permission, "granted");
  assert.equal(course.requested, "granted");
  assert.equal(course.noArguments, "TypeError");
  assert.equal(course.granted, true);
  assert.equal(course.shown, "show");
  assert.equal(course.untitled, null);
  assert.equal(course.badArgs, "invalid args for command notify: title must be a string");
  // Commands the freedesktop server has no counterpart for are left to the host, which finds no handler.
  assert.match(course.other, /^Command .*get_pending not found$/);

  const elsewhere = await web.waitForReport((r) => r.label === "elsewhere", { timeout: 30000 });
  assert.equal(elsewhere.refused, "Command plugin:notification|notify not allowed by ACL");
  assert.equal(elsewhere.shown, "error");

  const received = server.messages.filter((m) => m.summary !== undefined);
  assert.deepEqual(
    received.map((m) => [m.summary, m.body]),
    [
      ["Hi", "x"],
      ["Lanternwell", "no title here"],
      // The server reads markup, so the page's text is escaped to show as written.
      ["Markup", "x &amp; &lt;b&gt;y&lt;/b&gt; &gt; z"],
    ],
  );
  for (const m of received) assert.equal(m.hints["desktop-entry"], "com.lanternwell.desktop");
  assert.equal(server.messages.filter((m) => m.capabilities_asked).length, 1, "capabilities are asked once");
});
