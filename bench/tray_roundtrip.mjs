// The tray menu's round trip from a tray host, in one run: the latency of ordinary EventGroup calls one after
// another, and what one EventGroup of a million events costs the shell (how long after it was sent it is
// answered, and how much its peak resident memory grows). With LW_BENCH_BASELINE naming another build of the
// program (for instance the main branch's), both are measured, in alternating rounds. Runs under Xvfb in a
// private network namespace with a session bus of its own per round; see bench/README.md.
import { execFile } from "node:child_process";
import { existsSync } from "node:fs";
import { readFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { Session, sleep } from "../tests/e2e/lib/session.mjs";
import { TrayBus } from "../tests/e2e/lib/tray-peers.mjs";

const run = promisify(execFile);
const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const build = process.env.LW_BUILD_DIR ?? path.join(repo, "build");
const rounds = Number(process.env.LW_BENCH_ROUNDS ?? 3);
const calls = Number(process.env.LW_BENCH_CALLS ?? 2000);
const candidates = [["this build", path.join(build, "lanternwell")]];
if (process.env.LW_BENCH_BASELINE) candidates.push(["baseline", process.env.LW_BENCH_BASELINE]);
for (const [, program] of candidates) if (!existsSync(program)) throw new Error(`${program} is missing`);

const peakKiB = async (pid) => Number(/^VmHWM:\s+(\d+) kB$/m.exec(await readFile(`/proc/${pid}/status`, "utf8"))[1]);

async function measure(program) {
  const session = await Session.start();
  const bus = await TrayBus.start(session);
  try {
    const watcher = await bus.watcher();
    const app = session.launch(program, [], { env: bus.env });
    const item = (await watcher.waitFor((m) => m.registered, { timeout: 30000 })).registered;
    // The page goes on loading for a moment after the item is registered.
    await sleep(4000);
    const latency = await bus.hostWithin(120000, "time-events", item, calls);
    const before = await peakKiB(app.child.pid);
    const flood = await bus.hostWithin(150000, "flood", item, "EventGroup", 1000000, 99);
    const grown = (await peakKiB(app.child.pid)) - before;
    app.kill();
    return { latency, answered: flood.seconds - flood.sent, grownMiB: grown / 1024, refused: Boolean(flood.refused) };
  } finally {
    bus.stop();
    await session.stop();
  }
}

const results = new Map(candidates.map(([label]) => [label, []]));
for (let round = 0; round < rounds; round++)
  for (const [label, program] of candidates) results.get(label).push(await measure(program));

const median = (values) => values.toSorted((a, b) => a - b)[Math.floor(values.length / 2)];
console.log("candidate      EventGroup median µs  p95 µs  | 1,000,000 events: answered after send s  peak growth MiB");
for (const [label, runs] of results) {
  const row = [
    label.padEnd(14),
    median(runs.map((r) => r.latency.median)).toFixed(0).padStart(20),
    median(runs.map((r) => r.latency.p95)).toFixed(0).padStart(7),
    median(runs.map((r) => r.answered)).toFixed(3).padStart(42),
    median(runs.map((r) => r.grownMiB)).toFixed(1).padStart(16),
  ];
  console.log(row.join(" ") + (runs.every((r) => r.refused) ? "" : "  (not every flood was refused)"));
}
