// The real sign-in service (through sign_in_probe) against the local OpenID Connect provider and the stand-in
// browser, inside the private network namespace: what it sends, and how it meets forged and refused answers.
import { test } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import { createHash } from "node:crypto";
import { mkdtemp, readFile, rm } from "node:fs/promises";
import os from "node:os";
import path from "node:path";
import { startProvider, installBrowser } from "../../support/oidc-provider.mjs";

const PROBE = process.env.LW_SIGN_IN_PROBE;

// One sign-in, or with `count` that many at once and one more after them: then `outcome` is every answer in the
// order it came.
async function signIn({ forge = false, refuse = false, count } = {}) {
  const provider = await startProvider(0);
  const home = await mkdtemp(path.join(os.tmpdir(), "lw-sign-in-"));
  const log = path.join(home, "browser.log");
  try {
    if (refuse) provider.refuseNextCode();
    const env = { ...process.env, HOME: home, ...(await installBrowser(home, log)) };
    if (forge) env.LW_OIDC_FORGE = "1";
    const args = count ? [provider.issuer, String(count)] : [provider.issuer];
    const child = spawn(PROBE, args, { env, stdio: ["ignore", "pipe", "inherit"] });
    let out = "";
    child.stdout.on("data", (chunk) => (out += chunk));
    await new Promise((resolve) => child.on("exit", resolve));
    const outcome = count ? out.trim().split("\n").map((line) => JSON.parse(line)) : JSON.parse(out);
    return { outcome, seen: provider.seen, visits: await browserVisits(log) };
  } finally {
    await provider.stop();
    await rm(home, { recursive: true, force: true });
  }
}

// The browser is a process of its own that may still be writing down the listener's page when the service has
// already answered, so wait for its last visit (the one that is not forged) to be on record.
async function browserVisits(log) {
  for (let attempt = 0; attempt < 200; attempt++) {
    const text = await readFile(log, "utf8").catch(() => "");
    const visits = text.trim() ? text.trim().split("\n").map((line) => JSON.parse(line)) : [];
    if (visits.some((visit) => !visit.forged)) return visits;
    await new Promise((resolve) => setTimeout(resolve, 50));
  }
  throw new Error("the stand-in browser never came back from the listener");
}

function claims(token) {
  return JSON.parse(Buffer.from(token.split(".")[1], "base64url").toString());
}

test("a sign-in sends PKCE S256, state, nonce and the secret, and resolves with the provider's tokens", async () => {
  const { outcome, seen, visits } = await signIn();
  assert.equal(outcome.ok, true, JSON.stringify(outcome));
  const [authorize] = seen.authorize;
  const [token] = seen.token;
  assert.equal(authorize.code_challenge_method, "S256");
  assert.match(token.code_verifier, /^[A-Za-z0-9_-]{43,128}$/);
  assert.equal(createHash("sha256").update(token.code_verifier).digest("base64url"), authorize.code_challenge);
  assert.equal(token.client_secret, "probe-secret-of-thirty-five-chars-x");
  assert.equal(token.redirect_uri, authorize.redirect_uri);
  assert.match(authorize.redirect_uri, /^http:\/\/127\.0\.0\.1:\d+\/$/);
  assert.equal(authorize.scope, "openid email profile");
  assert.equal(new URL(visits.at(-1).url).searchParams.get("state"), authorize.state);
  assert.deepEqual([visits.at(-1).status, visits.at(-1).body], [200, "<p>signed in</p>"]);
  assert.equal(claims(outcome.value.idToken).nonce, authorize.nonce);
  assert.equal(typeof outcome.value.accessToken, "string");
  assert.equal(typeof outcome.value.refreshToken, "string");
});

test("each sign-in draws a fresh state, nonce and verifier", async () => {
  const first = await signIn();
  const second = await signIn();
  for (const key of ["state", "nonce", "code_challenge"]) {
    assert.notEqual(first.seen.authorize[0][key], second.seen.authorize[0][key], key);
  }
});

test("a forged redirect with a wrong state is refused and the real one still completes", async () => {
  const { outcome, seen, visits } = await signIn({ forge: true });
  const forged = visits.find((visit) => visit.forged);
  assert.equal(forged.status, 400);
  assert.equal(outcome.ok, true, JSON.stringify(outcome));
  assert.equal(seen.token.length, 1);
  assert.notEqual(seen.token[0].code, "forged-code");
});

test("a refused code rejects with a text that names the provider's error", async () => {
  const { outcome, visits } = await signIn({ refuse: true });
  assert.equal(outcome.ok, false);
  assert.match(outcome.value, /provider.*invalid_grant/);
  assert.equal(visits.at(-1).status, 400);
});

test("beyond four sign-ins under way another is refused at once; the four complete each on its own", async () => {
  const { outcome, seen } = await signIn({ count: 5 });
  const [first, ...rest] = outcome;
  assert.deepEqual([first.ok, first.index], [false, 4]);
  assert.match(first.value, /^Sign-in refused: 4 sign-ins are already waiting for the browser/);
  assert.deepEqual(
    rest.map((answer) => [answer.index, answer.ok]).sort(),
    [[0, true], [1, true], [2, true], [3, true], [5, true]],
    JSON.stringify(rest),
  );
  // Each completed sign-in kept its own state and verifier: five authorizations, five exchanges that match.
  const challenges = seen.authorize.map((a) => a.code_challenge);
  const verified = seen.token.map((t) => createHash("sha256").update(t.code_verifier).digest("base64url"));
  assert.equal(new Set(seen.authorize.map((a) => a.state)).size, 5);
  assert.deepEqual(verified.sort(), challenges.sort());
});
