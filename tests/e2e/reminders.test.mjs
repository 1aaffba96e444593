// Study reminders from the tray menu of the real program: the notification that the server receives and the
// chime's samples that reach the default sound device (an ALSA file sink), also when one of the two fails.
import { test, after } from "node:test";
import assert from "node:assert/strict";
import { copyFile, mkdir, rm } from "node:fs/promises";
import path from "node:path";
import { Session, PROGRAM, waitFor, sleep, residentKiB, threadCount } from "./lib/session.mjs";
import { TrayBus, alsaFileSink, CHIME_BYTES } from "./lib/tray-peers.mjs";

const TEXTS = [
  "🔥 Don't break your streak! Today's 5-minute lesson is one tap away.",
  "你的中文在退步哦 — skip today and you'll forget most of it by tomorrow. 5 min fixes it. 🧠",
  "You're SO close to your next LWL milestone. Finish today's lesson? 🎯",
  "时间到了! A quick win is waiting — future-you will thank you. ✨",
  "We'll stop reminding you eventually… but your streak won't survive the silence. 🦉",
  "Top learners are practicing right now. Don't fall behind today. 📈",
  "Just 5 minutes today = fluent sooner. Your streak is counting on you. 🔥",
  "今天还没学中文 — your daily streak resets at midnight. Save it in 5 min? ⏳",
];

// The installed program's command (a link into its own folder), when the installation test has made one.
const INSTALLED = process.env.LANTERNWELL_INSTALLED_COMMAND;

const sessions = [];
after(async () => {
  for (const s of sessions) await s.stop();
});

// The program on a bus of its own with the test watcher, a file sink as its sound device and, unless told
// otherwise, the recording notification server; resolves once its tray item is registered.
async function start({ server = true, program = PROGRAM } = {}) {
  const session = await Session.start();
  const bus = await TrayBus.start(session);
  const sink = await alsaFileSink(session);
  sessions.push({ stop: async () => (app.kill(), bus.stop(), await session.stop()) });
  const watcher = await bus.watcher();
  const notifications = server ? await bus.notificationServer() : null;
  const app = session.launch(program, [], { env: { ...bus.env, ...sink.env } });
  const item = (await watcher.waitFor((m) => m.registered, { timeout: 30000 })).registered;
  const menu = await bus.host("menu", item);
  const remind = menu.layout.children.find((c) => c.properties.label === "Send a study reminder").id;
  return { session, bus, sink, notifications, app, item, remind };
}

const notifies = (peer) => peer.messages.filter((m) => m.summary !== undefined);

test("a reminder shows one notification with one of the texts and plays the chime", { skip: !PROGRAM }, async () => {
  const { bus, sink, notifications, app, item, remind } = await start();
  await bus.host("click", item, remind);

  const shown = await notifications.waitFor((m) => m.summary !== undefined);
  assert.equal(shown.summary, "Lanternwell");
  assert.ok(TEXTS.includes(shown.body), `unexpected body ${JSON.stringify(shown.body)}`);
  assert.equal(shown.app_name, "Lanternwell");
  assert.equal(shown.hints["desktop-entry"], "com.lanternwell.desktop");
  assert.equal(shown.hint_types.urgency, "y");
  await waitFor(async () => (await sink.bytes()) === CHIME_BYTES, { what: "the chime in the sink" });
  await sleep(500);
  assert.equal(notifies(notifications).length, 1);
  assert.equal(await sink.bytes(), CHIME_BYTES);
  assert.equal(app.stderr, "");
});

test("two quick reminders give two notifications and two chimes", { skip: !PROGRAM }, async () => {
  const { bus, sink, notifications, item, remind } = await start();
  await Promise.all([bus.host("click", item, remind, "group"), bus.host("click", item, remind)]);
  await waitFor(() => notifies(notifications).length === 2, { what: "two notifications" });
  // Each reminder plays on an output stream of its own.
  await waitFor(async () => (await sink.streams()).join() === [CHIME_BYTES, CHIME_BYTES].join(), {
    what: "two chimes in the sink",
  });
});

test("without a notification server the chime still plays", { skip: !PROGRAM }, async () => {
  const { bus, sink, app, item, remind } = await start({ server: false });
  await bus.host("click", item, remind);
  await waitFor(async () => (await sink.bytes()) === CHIME_BYTES, { what: "the chime in the sink" });
  assert.equal(app.stderr, "");
});

test("without the sound file the notification still comes and nothing is printed", { skip: !PROGRAM }, async () => {
  // A copy of the program in a folder of its own, with no sounds folder beside it.
  const folder = path.join(path.dirname(PROGRAM), `.no-sound-${process.pid}`);
  await mkdir(folder, { recursive: true });
  sessions.push({ stop: () => rm(folder, { recursive: true, force: true }) });
  const copy = path.join(folder, "lanternwell");
  await copyFile(PROGRAM, copy);
  const { bus, sink, notifications, app, item, remind } = await start({ program: copy });
  await bus.host("click", item, remind);
  const shown = await notifications.waitFor((m) => m.summary !== undefined);
  assert.equal(shown.summary, "Lanternwell");
  await sleep(1500);
  assert.equal(await sink.bytes(), 0);
  assert.equal(app.stderr, "");
  assert.deepEqual(app.lines, []);
});

test("the installed program, started by its command, opens and finds its sound", { skip: !INSTALLED }, async () => {
  const { session, bus, sink, notifications, app, item, remind } = await start({ program: INSTALLED });
  await session.waitForWindow("Lanternwell");
  await bus.host("click", item, remind);
  const shown = await notifications.waitFor((m) => m.summary !== undefined);
  assert.equal(shown.hints["desktop-entry"], "com.lanternwell.desktop");
  await waitFor(async () => (await sink.bytes()) === CHIME_BYTES, { what: "the chime in the sink" });
  assert.equal(app.stderr, "");
});

test("a burst of a thousand reminders shows each, plays a few at once and leaves room for the next", { skip: !PROGRAM }, async (t) => {
  const { bus, sink, notifications, app, item, remind } = await start();
  const pid = app.child.pid;
  const threads = () => threadCount(pid);
  const threadsBefore = await threads();
  const residentBefore = await residentKiB(pid);

  const burst = bus.hostWithin(120000, "flood", item, "EventGroup", 1000, remind, "clicked");
  let threadsMost = threadsBefore;
  await waitFor(
    async () => {
      threadsMost = Math.max(threadsMost, await threads());
      return notifies(notifications).length === 1000;
    },
    { timeout: 120000, interval: 20, what: "a thousand notifications" },
  );
  assert.deepEqual((await burst).answer, [[]]);
  // The sounds that did start play to their end; the rest stay silent.
  const played = await waitFor(
    async () => {
      const streams = await sink.streams();
      return streams.length && streams.every((s) => s === CHIME_BYTES) ? streams : null;
    },
    { what: "the chimes of the burst" },
  );
  await sleep(1000);
  const threadsAfter = await threads();
  const grown = (await residentKiB(pid)) - residentBefore;
  t.diagnostic(`threads ${threadsBefore} before, ${threadsMost} at most, ${threadsAfter} after; ` +
    `${played.length} chimes; resident memory ${residentBefore} KiB before, grown by ${grown} KiB`);
  // Chimes that end during the burst make room for later ones, so a few more than play at once may sound.
  assert.ok(played.length < 50, `${played.length} chimes`);
  assert.ok(threadsMost <= threadsBefore + 12, `${threadsMost} threads at most`);
  assert.ok(grown < 64 * 1024, `grown by ${grown} KiB`);

  await bus.host("click", item, remind);
  await waitFor(async () => (await sink.streams()).join() === [...played, CHIME_BYTES].join(), {
    what: "the chime of the next reminder",
  });
});
