// Which pages may call native commands: the real program is taken through pages at every kind of origin, and
// each page reports what its calls answered.
import { test, before, after, afterEach } from "node:test";
import assert from "node:assert/strict";
import { writeFile } from "node:fs/promises";
import path from "node:path";
import { Session, PROGRAM, HOST } from "./lib/session.mjs";
import { TestWeb, html, probeScript } from "./lib/servers.mjs";

// Pages report to their own origin; the local page to the course's address over https, as a secure page may.
const REPORT = "/__report";
const LOCAL_REPORT = "https://lanternwell.example/__report";
const NAME = "Command plugin:app|name not allowed by ACL";
const COMMANDS = [
  ["plugin:app|name", {}],
  ["plugin:log|log", { level: 3, message: "hi" }],
  ["desktop_google_sign_in", {}],
];

// The pages in the order the program is taken through them; each page goes on to the next after reporting.
const CHAIN = [
  "https://lanternwell.example/start",
  "https://www.lanternwell.example/sub",
  "http://lanternwell.example/plain",
  "http://localhost:5173/dev",
  "http://localhost:5174/other-port",
  "https://evil.test/elsewhere",
  "https://lanternwell.example.evil.test/lookalike",
];

const inChain = (url) => CHAIN.findIndex((entry) => new URL(entry).href === url.href);

// A chain page that probes the commands itself. It goes on only once both its reports have arrived: a report
// still on its way when the page is left is cancelled with it.
function chainPage(url) {
  const index = inChain(url);
  if (index < 0) return null;
  const next = CHAIN[index + 1] ?? "https://lanternwell.example/done";
  return `<!doctype html><title>probe</title><script>
const signInReported = fetch(${JSON.stringify(REPORT)}, { method: "POST", body: JSON.stringify({
  label: "sign-in function", href: location.href, type: typeof window.__lwlDesktopGoogleSignIn }) });
${probeScript({ label: url.href, commands: COMMANDS, reportTo: REPORT })
  .replace(/\}\)\(\);\s*$/, `await signInReported; location.href = ${JSON.stringify(next)}; })();`)}
</script>`;
}

// Every address of the chain as a page without a script of its own; a test that wants more serves it on top.
function idleSite(url, req, res) {
  if (url.pathname === "/" || url.pathname === "/done" || inChain(url) >= 0) {
    return html(res, "<!doctype html><title>idle</title>");
  }
  return html(res, "not here", 404);
}

let session;
let web;

before(async () => {
  web = await TestWeb.start(idleSite);
  session = await Session.start();
});

afterEach(async () => {
  await session.endAll();
  web.handler = idleSite;
});

after(async () => {
  if (process.env.LW_E2E_DEBUG) console.log(JSON.stringify({ requests: web?.requests, reports: web?.reports }, null, 1));
  await session?.stop();
  await web?.stop();
});

test("the course host and its subdomains over https are admitted; every other origin is refused", { skip: !PROGRAM }, async () => {
  // The program opens the course's root; the test page there starts the chain.
  web.handler = (url, req, res) => {
    if (url.href === "https://lanternwell.example/") {
      return html(res, `<!doctype html><script>location.href = ${JSON.stringify(CHAIN[0])};</script>`);
    }
    const page = chainPage(url);
    return page ? html(res, page) : idleSite(url, req, res);
  };
  session.launch(PROGRAM);
  await session.waitForWindow("Lanternwell");
  // The last page's two reports travel side by side; either may arrive first.
  const last = new URL(CHAIN.at(-1)).href;
  await web.waitForReport((r) => r.label === last, { timeout: 60000 });
  await web.waitForReport((r) => r.label === "sign-in function" && r.href === last);
  await session.screenshot(path.join(session.root, "access.png"));

  const answers = Object.fromEntries(web.reports.map((r) => [r.label, r.results]));
  const admitted = (label) => answers[new URL(label).href];
  for (const label of CHAIN.slice(0, 2)) {
    assert.deepEqual(admitted(label), [
      { cmd: "plugin:app|name", ok: true, value: "Lanternwell" },
      { cmd: "plugin:log|log", ok: false, value: "Command plugin:log|log not allowed by ACL" },
      { cmd: "desktop_google_sign_in", ok: false, value: "Command desktop_google_sign_in not allowed by ACL" },
    ], label);
  }
  // Same host over http; the loopback development server on 5173 is admitted, but not another port;
  // another site and a look-alike host are refused.
  assert.equal(admitted(CHAIN[2])[0].value, NAME);
  assert.deepEqual(admitted(CHAIN[3])[0], { cmd: "plugin:app|name", ok: true, value: "Lanternwell" });
  for (const label of CHAIN.slice(4)) assert.equal(admitted(label)[0].value, NAME, label);

  // The sign-in script runs only where the sign-in command is admitted: the course host, its subdomains and
  // the development server.
  const functions = Object.fromEntries(web.reports.filter((r) => r.label === "sign-in function")
    .map((r) => [r.href, r.type]));
  assert.deepEqual(CHAIN.map((label) => functions[new URL(label).href]),
    ["function", "function", "undefined", "function", "undefined", "undefined", "undefined"]);
});

test("the local origin serves its test page for any path and its pages are local callers", { skip: !HOST }, async () => {
  const script = path.join(session.root, "probe.js");
  await writeFile(
    script,
    `document.addEventListener("DOMContentLoaded", function () {
       ${probeScript({ label: "local", commands: [["plugin:app|name", {}], ["plugin:log|log", {}],
         ["desktop_google_sign_in", {}]],
         reportTo: LOCAL_REPORT })}
       fetch(${JSON.stringify(LOCAL_REPORT)}, { method: "POST", mode: "no-cors", body: JSON.stringify({
         label: "local-page", title: document.title, hasButton: !!document.getElementById("btn") }) });
     });`,
  );
  session.launch(HOST, ["lwapp://localhost/no/such/page", script]);
  const page = await web.waitForReport((r) => r.label === "local-page", { timeout: 30000 });
  assert.equal(page.title, "LWL Desktop — Google Login Test");
  assert.equal(page.hasButton, true);
  const report = await web.waitForReport((r) => r.label === "local");
  assert.equal(report.href, "lwapp://localhost/no/such/page");
  assert.deepEqual(report.results, [
    { cmd: "plugin:app|name", ok: true, value: "Lanternwell" },
    { cmd: "plugin:log|log", ok: false, value: "Command plugin:log|log not allowed by ACL" },
    // An application command from a local page skips the check and finds no handler.
    { cmd: "desktop_google_sign_in", ok: false, value: "Command desktop_google_sign_in not found" },
  ]);
});

test("a page at the bare local origin, which the local origin serves, is a local caller too", { skip: !HOST }, async () => {
  const script = path.join(session.root, "probe-bare.js");
  await writeFile(
    script,
    `document.addEventListener("DOMContentLoaded", function () {
       ${probeScript({ label: "bare-local", commands: [["plugin:app|name", {}]], reportTo: LOCAL_REPORT })}
     });`,
  );
  session.launch(HOST, ["lwapp://localhost", script]);
  const report = await web.waitForReport((r) => r.label === "bare-local", { timeout: 30000 });
  assert.equal(report.href, "lwapp://localhost");
  assert.deepEqual(report.results, [{ cmd: "plugin:app|name", ok: true, value: "Lanternwell" }]);
});

test("a page's window commands act on its own window only", { skip: !HOST }, async () => {
  const script = path.join(session.root, "probe-window.js");
  await writeFile(
    script,
    `document.addEventListener("DOMContentLoaded", function () {
       ${probeScript({ label: "own-window", commands: [["plugin:window|title", { label: "main" }],
         ["plugin:window|title", { label: "other" }]], reportTo: LOCAL_REPORT })}
     });`,
  );
  session.launch(HOST, ["lwapp://localhost/", script]);
  const report = await web.waitForReport((r) => r.label === "own-window", { timeout: 30000 });
  assert.deepEqual(report.results, [
    { cmd: "plugin:window|title", ok: true, value: "Lanternwell Host" },
    { cmd: "plugin:window|title", ok: false, value: "a page may act only on its own window (main)" },
  ]);
});

test("a script for the pages admitted to a command runs in exactly those pages", { skip: !HOST }, async () => {
  const SIGN_IN = "plugin:google-auth|sign_in";
  const REFUSED = `Command ${SIGN_IN} not allowed by ACL`;
  const pages = ["lwapp://localhost/probe", ...CHAIN];
  // Each page notes whether the restricted script ran, asks the access check about the command, and goes on to
  // the next once its report has arrived. The chain's pages are idle here, so nothing else takes a page away
  // before it has reported, and the page after the last one goes nowhere.
  const probe = path.join(session.root, "scope-probe.js");
  await writeFile(
    probe,
    `document.addEventListener("DOMContentLoaded", async function () {
       const pages = ${JSON.stringify(pages)};
       const ran = typeof window.__lwAdmittedOnly;
       let answer;
       try { answer = await window.__LANTERNWELL__.core.invoke(${JSON.stringify(SIGN_IN)}, {}); }
       catch (error) { answer = String(error); }
       await fetch(${JSON.stringify(LOCAL_REPORT)}, { method: "POST", mode: "no-cors",
         body: JSON.stringify({ label: "scope", href: location.href, ran, answer }) });
       const at = pages.indexOf(location.href);
       if (at >= 0 && at + 1 < pages.length) location.href = pages[at + 1];
     });`,
  );
  const restricted = path.join(session.root, "scope-restricted.js");
  await writeFile(restricted, `window.__lwAdmittedOnly = "lanternwell-e2e-client.apps.example";`);
  session.launch(HOST, [pages[0], probe, restricted, SIGN_IN]);
  await web.waitForReport((r) => r.label === "scope" && r.href === new URL(pages.at(-1)).href, { timeout: 60000 });

  const seen = Object.fromEntries(web.reports.filter((r) => r.label === "scope").map((r) => [r.href, r]));
  const ran = pages.map((page) => [page, seen[new URL(page).href]?.ran]);
  const admitted = pages.map((page) => [page, seen[new URL(page).href]?.answer !== REFUSED ? "string" : "undefined"]);
  assert.deepEqual(ran, admitted);
  // The local origin, the course host and its subdomains, and the development server only.
  assert.deepEqual(ran.filter(([, r]) => r === "string").map(([page]) => page), pages.slice(0, 3).concat(pages[4]));
});
