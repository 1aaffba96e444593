// What a program of the same user on the session bus can do to the tray menu with huge identifier arrays: the
// menu refuses them at once, answers each known item once however often it is named, and keeps working.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { PROGRAM, residentKiB } from "./lib/session.mjs";
import { startWithTray } from "./lib/tray-peers.mjs";

let session;
let bus;
let app;
let item;

before(async () => {
  if (!PROGRAM) return;
  ({ session, bus, app, item } = await startWithTray());
});

after(async () => {
  app?.kill();
  bus?.stop();
  await session?.stop();
});

// Building a million entries takes the peer a few seconds of its own; the shell's part is the answer.
const flood = (method, count, id) => bus.hostWithin(150000, "flood", item, method, count, id);

test("a million identifiers in one call are refused, and the shell and its menu go on", { skip: !PROGRAM }, async (t) => {
  const refuse = async (method, id) => {
    const answer = await flood(method, 1000000, id);
    t.diagnostic(`${method}: answered in ${answer.seconds.toFixed(3)} s`);
    assert.match(answer.refused ?? "", /LimitsExceeded: too many entries in one request: 1000000/, method);
  };
  const before = await residentKiB(app.child.pid);
  await refuse("GetGroupProperties", 1);
  await refuse("AboutToShowGroup", 1);
  const grown = (await residentKiB(app.child.pid)) - before;
  t.diagnostic(`resident memory ${before} KiB, grown by ${grown} KiB`);
  assert.ok(grown < 32 * 1024, `the shell grew by ${grown} KiB`);

  // A million events are 28 MB on the bus, which the bus library decodes in full before any handler sees them
  // (about 13 s and 860 MB here); the menu's own part is the refusal, and the shell must come through.
  await refuse("EventGroup", 99);
  t.diagnostic(`resident memory after EventGroup: ${await residentKiB(app.child.pid)} KiB`);
  assert.equal(app.child.exitCode, null);
  const menu = await bus.host("menu", item);
  assert.equal(menu.layout.children.length, 4);
});

test("repeated identifiers count once and unknown ones are reported once", { skip: !PROGRAM }, async () => {
  // GetGroupProperties is compared by the identifiers it answers for, the others by their whole answer.
  const cases = [
    ["GetGroupProperties", 1, [1]],
    ["GetGroupProperties", 99, []],
    ["EventGroup", 99, [[99]]],
    ["AboutToShowGroup", 1, [[], []]],
    ["AboutToShowGroup", 99, [[], [99]]],
  ];
  for (const [method, id, expected] of cases) {
    const { answer, refused } = await flood(method, 1000, id);
    assert.equal(refused, undefined, `${method} ${id}`);
    const seen = method === "GetGroupProperties" ? answer?.[0].map(([known]) => known) : answer;
    assert.deepEqual(seen, expected, `${method} ${id}`);
  }
});
