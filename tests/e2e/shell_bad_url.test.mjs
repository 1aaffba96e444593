// A build whose app URL does not parse (its port is out of range) stops at set-up with exit code 101 and names the parser's error; it never
// shows a window.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { Session, sleep } from "./lib/session.mjs";
import { exitOf } from "./shell_helpers.mjs";

const BAD_URL_PROGRAM = process.env.LANTERNWELL_BAD_URL_BIN;

let session;

after(async () => {
  await session?.stop();
});

test("an unparsable app URL ends start-up with 101 and the parser's error name", { skip: !BAD_URL_PROGRAM }, async () => {
  session = await Session.start();
  const shell = session.launch(BAD_URL_PROGRAM);
  const ended = await exitOf(shell, 60000);
  assert.deepEqual(ended, { code: 101, signal: null });
  assert.match(shell.stderr, /^invalid APP_URL: port-out-of-range$/m);
  await sleep(200);
  assert.deepEqual(await session.visibleWindows("Lanternwell"), []);
});
