#!/usr/bin/env node
// A stand-in for the system browser in the sign-in tests: it opens the address it is given and follows the
// provider's redirects to the shell's loopback listener, as a browser whose user is already signed in would.
// Each visit is appended as one JSON line to $LW_OIDC_BROWSER_LOG: { url, status, body }.
import { appendFileSync, rmSync } from "node:fs";

const start = process.argv[2];
const log = (entry) => {
  if (process.env.LW_OIDC_BROWSER_LOG) appendFileSync(process.env.LW_OIDC_BROWSER_LOG, JSON.stringify(entry) + "\n");
};

// Whether a forged redirect with a wrong state reaches the listener first, as another page on this machine could
// send one: always with LW_OIDC_FORGE set; once, for the next visit only, while the file named by
// LW_OIDC_FORGE_ONCE exists (a program that stays up keeps its environment, so a test asks through that file).
function forgeThisVisit() {
  if (process.env.LW_OIDC_FORGE) return true;
  const once = process.env.LW_OIDC_FORGE_ONCE;
  if (!once) return false;
  try {
    rmSync(once);
    return true;
  } catch {
    return false;
  }
}

if (forgeThisVisit()) {
  const forged = new URL(new URL(start).searchParams.get("redirect_uri"));
  forged.searchParams.set("code", "forged-code");
  forged.searchParams.set("state", "forged-state");
  const response = await fetch(forged);
  log({ url: forged.href, status: response.status, forged: true });
}

let outcome;
try {
  const response = await fetch(start, { redirect: "follow" });
  outcome = { url: response.url, status: response.status, body: await response.text() };
} catch (error) {
  outcome = { url: start, error: String(error) };
}
log(outcome);
