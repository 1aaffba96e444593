// Builds whose app URL is broken end start-up with exit code 101 and a message naming the failure, and never
// show a window.
import { test, afterEach } from "node:test";
import assert from "node:assert/strict";
import { Session, sleep } from "./lib/session.mjs";
import { exitOf } from "./shell_helpers.mjs";

const BAD_PORT_PROGRAM = process.env.LANTERNWELL_BAD_PORT_BIN;
const BAD_HOST_PROGRAM = process.env.LANTERNWELL_BAD_HOST_BIN;

let session;

afterEach(async () => {
  await session?.stop();
  session = undefined;
});

async function startUpOf(program) {
  session = await Session.start();
  const shell = session.launch(program);
  const ended = await exitOf(shell, 60000);
  await sleep(200);
  return { ended, stderr: shell.stderr, windows: await session.visibleWindows("Lanternwell") };
}

test("an app URL that does not parse stops set-up with 101 and the parser's error name", { skip: !BAD_PORT_PROGRAM }, async () => {
  const { ended, stderr, windows } = await startUpOf(BAD_PORT_PROGRAM);
  assert.deepEqual(ended, { code: 101, signal: null }, stderr);
  assert.equal(stderr, "invalid APP_URL: port-out-of-range\n");
  assert.deepEqual(windows, []);
});

test("a record that cannot be built ends the process with 101 after its own message", { skip: !BAD_HOST_PROGRAM }, async () => {
  const { ended, stderr, windows } = await startUpOf(BAD_HOST_PROGRAM);
  assert.deepEqual(ended, { code: 101, signal: null }, stderr);
  const lines = stderr.trimEnd().split("\n");
  assert.equal(lines.length, 2, stderr);
  assert.match(lines[0], /exa mple\.com/);
  assert.equal(lines[1], "the generated application context failed during its creation");
  assert.deepEqual(windows, []);
});
