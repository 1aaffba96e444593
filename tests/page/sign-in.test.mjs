// The sign-in bridge in a real Chromium: filled the way the shell fills it at set-up, run at document start the
// way the web-view host runs it in the top frame, against a stand-in for the desktop app's page interface.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { launchBrowser, startServer, stubPageInterface, addInitScript, readRepoFile } from "./lib/browser.mjs";

const TEMPLATE = await readRepoFile("scripts/sign-in.js");
const CLIENT_ID = "1234567890-abcdefghijklmnopqrstuvwxyz012345.apps.googleusercontent.com";
const SECRET_35 = "GOCSPX-abcdefghijklmnopqrstuvwxyz01";
const SUCCESS_HTML =
  "<html><body style='font-family:sans-serif;text-align:center;padding-top:80px'><h2>Signed in to Lanternwell" +
  "</h2><p>You can close this window and return to the app.</p></body></html>";

// The same verbatim filling as the shell's: the identifier first, then the secret.
function fill(clientId, secret) {
  return TEMPLATE.replace("@@LW\\CLIENT_ID@@", () => clientId).replace("@@LW\\CLIENT_SECRET@@", () => secret);
}

// The page's own first script notes what it finds, so the test can tell the bridge ran before it.
const PAGE = "<!DOCTYPE html><html><head><title>course</title><script>" +
  "window.__seenAtFirstScript = typeof window.__lwlDesktopGoogleSignIn;" +
  "</script></head><body></body></html>";

let harness;
let server;

before(async () => {
  harness = await launchBrowser();
  server = await startServer({
    routes: { "/": { type: "text/html", body: PAGE } },
  });
});

after(async () => {
  await harness?.close();
  await server?.close();
});

async function openPage({ secret = SECRET_35, invoke, stub = true } = {}) {
  const page = await harness.newPage();
  const calls = stub ? (await stubPageInterface(page, { invoke })).calls : [];
  await addInitScript(page, fill(CLIENT_ID, secret));
  await page.goto(server.url("/"));
  return { page, calls };
}

// The page's promise settled into something comparable: { value } or { error: message }.
function signIn(page) {
  return page.evaluate(() =>
    window.__lwlDesktopGoogleSignIn().then(
      (value) => ({ value }),
      (error) => ({ error: error instanceof Error ? error.message : `not an Error: ${String(error)}` }),
    ),
  );
}

test("an empty secret rejects with exactly the build message and sends nothing", async () => {
  const { page, calls } = await openPage({ secret: "" });
  assert.deepEqual(await signIn(page), { error: "Desktop build compiled without client secret" });
  assert.deepEqual(await signIn(page), { error: "Desktop build compiled without client secret" });
  assert.equal(calls.length, 0);
  await page.close();
});

test("the service is called with the built settings and only the identity token comes back", async () => {
  const cases = [
    { answer: null, expected: null },
    { answer: { accessToken: "at" }, expected: null },
    { answer: { idToken: "", accessToken: "at" }, expected: null },
    { answer: { idToken: "eyJ.id.token", accessToken: "at", refreshToken: "rt" }, expected: "eyJ.id.token" },
  ];
  for (const { answer, expected } of cases) {
    const { page, calls } = await openPage({ invoke: async () => answer });
    assert.deepEqual(await signIn(page), { value: expected }, JSON.stringify(answer));
    assert.equal(calls.length, 1);
    assert.equal(calls[0].cmd, "plugin:google-auth|sign_in");
    // The serialised form also pins the members' order.
    assert.equal(
      JSON.stringify(calls[0].args),
      JSON.stringify({
        payload: {
          clientId: CLIENT_ID,
          clientSecret: SECRET_35,
          scopes: ["openid", "email", "profile"],
          successHtmlResponse: SUCCESS_HTML,
        },
      }),
    );
    await page.close();
  }
});

test("a service failure rejects with its text and the secret's length, never the secret", async () => {
  const { page } = await openPage({
    invoke: async () => {
      throw "Sign-in failed at the provider: invalid_client";
    },
  });
  const outcome = await signIn(page);
  assert.deepEqual(outcome, { error: "Sign-in failed at the provider: invalid_client  [secretLen=35]" });
  await page.close();

  const damaged = await openPage({ secret: "\uFEFF" + SECRET_35, invoke: async () => { throw new Error("x"); } });
  assert.deepEqual(await signIn(damaged.page), { error: "Error: x  [secretLen=36]" });
  await damaged.page.close();
});

test("a page without the page interface rejects with the lookup error and the fingerprint", async () => {
  const { page } = await openPage({ stub: false });
  const lookupError = await page.evaluate(() => {
    try {
      window.__LANTERNWELL__.core.invoke;
      return "no error";
    } catch (e) {
      return String(e);
    }
  });
  assert.match(lookupError, /^TypeError: /);
  assert.deepEqual(await signIn(page), { error: `${lookupError}  [secretLen=35]` });
  await page.close();
});

test("the function exists before the page's first script and adds no other global", async () => {
  const { page } = await openPage({ invoke: async () => null });
  assert.equal(await page.evaluate(() => window.__seenAtFirstScript), "function");
  const leaked = await page.evaluate(() =>
    ["CLIENT_ID", "CLIENT_SECRET", "fingerprint"].filter((name) => name in window),
  );
  assert.deepEqual(leaked, []);
  await page.close();
});
