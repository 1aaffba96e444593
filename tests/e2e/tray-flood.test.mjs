// What a program of the same user on the session bus can do to the tray menu with huge identifier arrays: the
// tray refuses them at once, answers each known item once however often it is named, and keeps working.
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { PROGRAM, residentKiB, sleep } from "./lib/session.mjs";
import { startWithTray } from "./lib/tray-peers.mjs";

let session;
let bus;
let app;
let item;
let notifications;

before(async () => {
  if (!PROGRAM) return;
  ({ session, bus, app, item } = await startWithTray());
  notifications = await bus.notificationServer();
});

after(async () => {
  app?.kill();
  bus?.stop();
  await session?.stop();
});

// The shell's resident memory once its start-up has settled (its page goes on loading for a moment after the
// item is registered): unchanged for two seconds, so that the growth measured is the calls' own.
async function settledResidentKiB(pid) {
  const readings = [await residentKiB(pid)];
  while (readings.length < 30) {
    await sleep(500);
    readings.push(await residentKiB(pid));
    const recent = readings.slice(-5);
    if (recent.length === 5 && Math.max(...recent) - Math.min(...recent) < 1024) break;
  }
  return readings.at(-1);
}

// Building a million entries takes the peer a few seconds of its own; the shell's part is the answer.
const flood = (method, count, id, to = item) => bus.hostWithin(150000, "flood", to, method, count, id);

test("huge identifier and event arrays are refused at once, and the shell and its menu go on", { skip: !PROGRAM }, async (t) => {
  // A call of a million entries (4 MB of identifiers, 32 MB of events) is larger than any message the tray's
  // connection takes: it is dropped unread and answered at once, where the bus library would spend seconds and
  // hundreds of megabytes decoding it. A call that fits through but names more entries than any host does is
  // refused by the menu itself.
  const TOO_LARGE = /LimitsExceeded: message too large for the tray: \d+ bytes/;
  const tooMany = (count) => new RegExp(`LimitsExceeded: too many entries in one request: ${count}`);
  const CASES = [
    ["GetGroupProperties", 1000000, 1, TOO_LARGE],
    ["AboutToShowGroup", 1000000, 1, TOO_LARGE],
    ["EventGroup", 1000000, 99, TOO_LARGE],
    ["GetGroupProperties", 100000, 1, tooMany(100000)],
    ["AboutToShowGroup", 100000, 1, tooMany(100000)],
    ["EventGroup", 10000, 99, tooMany(10000)],
  ];
  const before = await settledResidentKiB(app.child.pid);
  for (const [method, count, id, refusal] of CASES) {
    // The bus checks a message in full before it hands it on, which takes a loaded machine most of a second
    // for 32 MB; the same call to a name nobody owns, which the bus answers itself, measures that part, which
    // is not the shell's.
    const nobody = await flood(method, count, id, "org.lanternwell.Nobody");
    assert.match(nobody.refused ?? "", /ServiceUnknown/);
    const answer = await flood(method, count, id);
    const wait = answer.seconds - answer.sent;
    const busWait = nobody.seconds - nobody.sent;
    t.diagnostic(`${method} × ${count}: sent in ${answer.sent.toFixed(3)} s, answered ${wait.toFixed(3)} s later ` +
                 `(by a name nobody owns: ${busWait.toFixed(3)} s)`);
    assert.match(answer.refused ?? "", refusal, `${method} × ${count}`);
    assert.ok(wait < busWait + 1, `${method} × ${count} was answered ${wait.toFixed(3)} s after it was sent`);
  }
  const grown = (await residentKiB(app.child.pid)) - before;
  t.diagnostic(`resident memory ${before} KiB, grown by ${grown} KiB`);
  assert.ok(grown < 32 * 1024, `the shell grew by ${grown} KiB`);
  assert.equal(app.child.exitCode, null);

  const menu = await bus.host("menu", item);
  assert.equal(menu.layout.children.length, 4);
  // An ordinary click through EventGroup still reaches the menu: the reminder's notification is shown.
  const remind = menu.layout.children.find((c) => c.properties.label === "Send a study reminder").id;
  const clicked = await bus.host("click", item, remind, "group");
  assert.deepEqual(clicked.errors, []);
  await notifications.waitFor((m) => m.summary !== undefined);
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
