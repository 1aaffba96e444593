// Sign-in through the real program: a build whose provider is the local OpenID Connect server, a course page that
// calls the sign-in function, and the stand-in system browser that follows the provider's redirect back to the
// program's loopback listener. One desktop session serves every case; the course page takes its calls from the
// test one at a time, so each case sees the answers of its own call.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { createHash } from "node:crypto";
import { readFile, writeFile } from "node:fs/promises";
import path from "node:path";
import { Session, waitFor } from "./lib/session.mjs";
import { TestWeb, html } from "./lib/servers.mjs";
import { sanitizerOptions } from "./shell_helpers.mjs";
import { startProvider, installBrowser } from "../support/oidc-provider.mjs";

const PROGRAM = process.env.LANTERNWELL_SIGN_IN_BIN;
const PORT = Number(process.env.LW_SIGN_IN_PORT);
const CLIENT_ID = process.env.LW_SIGN_IN_CLIENT_ID;
const SECRET = process.env.LW_SIGN_IN_SECRET;
const ISSUER = `http://127.0.0.1:${PORT}`;
const FINGERPRINT = "  [secretLen=35]";
const SIGN_IN = "return await window.__lwlDesktopGoogleSignIn();";

// Runs in every test page before anything else of its own: it notes whether the sign-in function was already
// there, says hello, and then runs the test's calls as they come and reports how each ended. A page in a frame
// only says hello.
const DRIVER = `
(function () {
  const early = typeof window.__lwlDesktopGoogleSignIn;
  const page = Math.random().toString(36).slice(2);
  const report = (body) => fetch("/__report", { method: "POST", headers: { "content-type": "text/plain" },
                                                body: JSON.stringify(body) });
  const framed = window.top !== window;
  report({ hello: page, href: location.href, framed, early });
  if (framed) return;
  (async function serve() {
    for (;;) {
      let call;
      try {
        const response = await fetch("/__next?page=" + page);
        if (response.status !== 200) continue;
        call = await response.json();
      } catch {
        await new Promise((resolve) => setTimeout(resolve, 200));
        continue;
      }
      if (call.navigate) {
        await report({ done: call.id, ok: true });
        location.href = call.navigate;
        return;
      }
      let outcome;
      try {
        outcome = { ok: true, value: await (0, eval)("(async () => {" + call.js + "})()") };
      } catch (error) {
        outcome = { ok: false, error: error instanceof Error, value: error instanceof Error ? error.message : String(error) };
      }
      await report({ done: call.id, ...outcome });
    }
  })();
})();`;

const page = (body) =>
  `<!doctype html><html><head><meta charset="utf-8"><title>Course</title><script>${DRIVER}</script></head>` +
  `<body>${body}</body></html>`;

// Hands the test's calls to the page that asks for them by its id; a page waits up to 15 s, then asks again.
class Calls {
  #queued = new Map();
  #waiting = new Map();
  #next = 1;

  constructor(web) {
    this.web = web;
  }

  serve(url, res) {
    const id = url.searchParams.get("page");
    const queued = this.#queued.get(id);
    if (queued?.length) return this.#send(res, queued.shift());
    const timer = setTimeout(() => {
      this.#waiting.delete(id);
      res.statusCode = 204;
      res.end();
    }, 15000);
    this.#waiting.set(id, { res, timer });
    res.on("close", () => {
      clearTimeout(timer);
      if (this.#waiting.get(id)?.res === res) this.#waiting.delete(id);
    });
  }

  #send(res, call) {
    res.setHeader("Content-Type", "application/json");
    res.end(JSON.stringify(call));
  }

  // The page whose top document is at `href`, once it has said hello.
  async page(href) {
    const hello = await this.web.waitForReport((r) => r.hello && !r.framed && r.href === href, { timeout: 30000 });
    return {
      ...hello,
      run: (js, timeout) => this.run(hello.hello, { js }, timeout),
      // The page reports first and then leaves, so its report is not cut off by the navigation.
      go: (href) => this.run(hello.hello, { navigate: href }),
    };
  }

  async run(page, what, timeout = 30000) {
    const call = { id: this.#next++, ...what };
    const waiting = this.#waiting.get(page);
    if (waiting) {
      this.#waiting.delete(page);
      clearTimeout(waiting.timer);
      this.#send(waiting.res, call);
    } else {
      this.#queued.set(page, [...(this.#queued.get(page) ?? []), call]);
    }
    const { done, from, ...outcome } = await this.web.waitForReport((r) => r.done === call.id, { timeout });
    return outcome;
  }
}

let session;
let web;
let provider;
let calls;
let shell;
let course;
let browserLog;
let forgeFlag;

// The stand-in browser writes a visit down once its page has arrived, which may be just after the program has
// answered the page: wait until `count` visits that were not forged are on record.
async function browserVisits(count) {
  return waitFor(async () => {
    const text = await readFile(browserLog, "utf8").catch(() => "");
    const visits = text.trim() ? text.trim().split("\n").map((line) => JSON.parse(line)) : [];
    return visits.filter((visit) => !visit.forged).length >= count ? visits : null;
  }, { timeout: 15000, what: `${count} visits of the browser` });
}

function claims(token) {
  return JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString());
}

before(async () => {
  if (!PROGRAM) return;
  provider = await startProvider(PORT);
  web = await TestWeb.start((url, req, res) => {
    if (url.pathname === "/__next") return calls.serve(url, res);
    if (url.pathname === "/frame") return html(res, page("<p>framed</p>"));
    return html(res, page(`<h1>${url.hostname}</h1><iframe src="/frame"></iframe>`));
  });
  calls = new Calls(web);
  session = await Session.start();
  browserLog = path.join(session.root, "browser.log");
  forgeFlag = path.join(session.root, "forge-next");
  const browser = await installBrowser(session.env.HOME, browserLog);
  shell = session.launch(PROGRAM, [], { env: { ...browser, LW_OIDC_FORGE_ONCE: forgeFlag, ...sanitizerOptions() } });
  course = await calls.page("https://lanternwell.example/");
});

after(async () => {
  if (process.env.LW_E2E_DEBUG) console.log(JSON.stringify({ reports: web?.reports, seen: provider?.seen }, null, 1));
  await session?.stop();
  await web?.stop();
  await provider?.stop();
});

test("the top document has the sign-in function before its first script; a framed document has none", { skip: !PROGRAM }, async () => {
  assert.equal(course.early, "function");
  const framed = await web.waitForReport((r) => r.hello && r.framed);
  assert.equal(framed.href, "https://lanternwell.example/frame");
  assert.equal(framed.early, "undefined");
});

test("a course page signs in through the browser and receives the provider's signed identity token", { skip: !PROGRAM }, async () => {
  const outcome = await course.run(SIGN_IN);
  assert.equal(outcome.ok, true, JSON.stringify(outcome));
  const token = outcome.value;
  assert.match(token, /^[\w-]+\.[\w-]+\.[\w-]+$/);
  assert.equal(JSON.parse(Buffer.from(token.split(".")[0], "base64url").toString()).alg, "RS256");

  const [authorize] = provider.seen.authorize;
  const [exchange] = provider.seen.token;
  assert.equal(provider.seen.authorize.length, 1);
  assert.equal(provider.seen.token.length, 1);
  const payload = claims(token);
  assert.equal(payload.aud, CLIENT_ID);
  assert.equal(payload.iss, ISSUER);
  assert.ok(payload.nonce, "the token carries a nonce");
  assert.equal(payload.nonce, authorize.nonce);

  assert.equal(authorize.client_id, CLIENT_ID);
  assert.equal(authorize.scope, "openid email profile");
  assert.equal(authorize.code_challenge_method, "S256");
  assert.equal(exchange.grant_type, "authorization_code");
  assert.equal(createHash("sha256").update(exchange.code_verifier).digest("base64url"), authorize.code_challenge);
  assert.equal(exchange.redirect_uri, authorize.redirect_uri);
  // The build was given the secret with a byte-order mark before it and a line break after it; only the 35
  // characters between them reach the provider.
  assert.equal(exchange.client_secret, SECRET);
  assert.equal(exchange.client_id, CLIENT_ID);

  // The state went out to the provider and came back through the browser to the listener, which showed the
  // page's own success page.
  const [visit] = await browserVisits(1);
  assert.equal(new URL(visit.url).searchParams.get("state"), authorize.state);
  assert.equal(new URL(visit.url).searchParams.get("code"), exchange.code);
  assert.equal(visit.status, 200);
  assert.match(visit.body, /<h2>Signed in to Lanternwell<\/h2>/);
});

test("a forged redirect with a wrong state is refused and the real one still completes", { skip: !PROGRAM }, async () => {
  const exchanges = provider.seen.token.length;
  await writeFile(forgeFlag, "");
  const outcome = await course.run(SIGN_IN);
  assert.equal(outcome.ok, true, JSON.stringify(outcome));
  assert.equal(claims(outcome.value).nonce, provider.seen.authorize.at(-1).nonce);
  const visits = await browserVisits(2);
  const forged = visits.filter((visit) => visit.forged);
  assert.equal(forged.length, 1);
  assert.equal(forged[0].status, 400);
  assert.equal(provider.seen.token.length, exchanges + 1);
  assert.notEqual(provider.seen.token.at(-1).code, "forged-code");
});

test("a provider's error rejects the page's call with the service's text and the fingerprint", { skip: !PROGRAM }, async () => {
  const cases = [
    { what: "a refused code", arrange: () => provider.refuseNextCode(), error: /invalid_grant/, exchanges: 1 },
    { what: "declined consent", arrange: () => provider.denyNextAuthorization(), error: /access_denied/, exchanges: 0 },
  ];
  for (const { what, arrange, error, exchanges } of cases) {
    const exchanged = provider.seen.token.length;
    arrange();
    const outcome = await course.run(SIGN_IN);
    assert.equal(outcome.ok, false, what);
    assert.equal(outcome.error, true, what);
    assert.match(outcome.value, error, what);
    assert.ok(outcome.value.endsWith(FINGERPRINT), outcome.value);
    assert.ok(!outcome.value.includes(SECRET), what);
    assert.equal(provider.seen.token.length, exchanged + exchanges, what);
    const visits = await browserVisits(provider.seen.authorize.length);
    assert.equal(visits.at(-1).status, 400, what);
  }
});

test("refresh and sign-out called from the page reach the provider", { skip: !PROGRAM }, async () => {
  const refreshed = await course.run(`return await window.__LANTERNWELL__.core.invoke("plugin:google-auth|refresh_token",
    { payload: { clientId: ${JSON.stringify(CLIENT_ID)}, clientSecret: ${JSON.stringify(SECRET)},
                 refreshToken: "refresh-from-the-page", scopes: ["openid"] } });`);
  assert.equal(refreshed.ok, true, JSON.stringify(refreshed));
  assert.deepEqual(provider.seen.token.at(-1), {
    grant_type: "refresh_token",
    refresh_token: "refresh-from-the-page",
    client_id: CLIENT_ID,
    client_secret: SECRET,
  });
  assert.equal(typeof refreshed.value.accessToken, "string");
  assert.equal(typeof refreshed.value.expiresAt, "number");

  const signedOut = await course.run(`return await window.__LANTERNWELL__.core.invoke("plugin:google-auth|sign_out",
    { payload: { token: "token-to-revoke" } });`);
  assert.deepEqual(signedOut, { ok: true, value: null });
  assert.deepEqual(provider.seen.revoke, [{ token: "token-to-revoke" }]);
});

test("calls share nothing: two at once are two sign-ins, and one left behind by a page does not upset the next", { skip: !PROGRAM }, async () => {
  const authorized = provider.seen.authorize.length;
  const exchanged = provider.seen.token.length;
  const both = await course.run(
    "return await Promise.all([window.__lwlDesktopGoogleSignIn(), window.__lwlDesktopGoogleSignIn()]);", 60000);
  assert.equal(both.ok, true, JSON.stringify(both));
  const nonces = both.value.map((token) => claims(token).nonce);
  assert.notEqual(nonces[0], nonces[1]);
  assert.deepEqual(new Set(nonces), new Set(provider.seen.authorize.slice(authorized).map((a) => a.nonce)));

  // The stand-in browser takes far longer to start than the page takes to leave, so the answer to this call comes
  // after its page has gone.
  await course.run("window.__lwlDesktopGoogleSignIn(); return true;");
  await course.go("https://lanternwell.example/next");
  course = await calls.page("https://lanternwell.example/next");
  await waitFor(() => provider.seen.token.length === exchanged + 3, { what: "the abandoned sign-in's exchange" });
  const outcome = await course.run(SIGN_IN);
  assert.equal(outcome.ok, true, JSON.stringify(outcome));
  assert.equal(shell.child.exitCode, null);
});

test("a page of another site gets no sign-in function, its own call is refused, and nothing reaches the provider", { skip: !PROGRAM }, async () => {
  // Every sign-in so far sent the browser to the provider once; wait until all of those visits are on record.
  const authorized = provider.seen.authorize.length;
  const visits = (await browserVisits(authorized)).length;
  await course.go("https://evil.test/");
  const evil = await calls.page("https://evil.test/");
  // The sign-in script, which carries the client's settings, never ran in this document.
  assert.equal(evil.early, "undefined");
  assert.deepEqual(await evil.run("return typeof window.__lwlDesktopGoogleSignIn;"), { ok: true, value: "undefined" });
  const outcome = await evil.run(`return await window.__LANTERNWELL__.core.invoke("plugin:google-auth|sign_in",
    { payload: { clientId: "x", clientSecret: "y", scopes: ["openid"] } });`);
  assert.deepEqual(outcome, { ok: false, error: false, value: "Command plugin:google-auth|sign_in not allowed by ACL" });
  assert.equal(provider.seen.authorize.length, authorized);
  assert.equal((await browserVisits(authorized)).length, visits);
});
