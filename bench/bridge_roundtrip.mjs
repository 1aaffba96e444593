// The bridge's round trip, in one run: a call from a page to native code and back through the shell's bridge
// (the web-view host of tests/e2e/host, a granted command that does little: plugin:app|name) beside the same
// round trip through a bare WebKitGTK script message handler with reply (bench/bare_webkit.c with --handler)
// in the same kind of web view. The same page script measures both: the latency of calls one after another,
// and the calls per second with many in flight. Runs under Xvfb in a private network namespace; see
// bench/README.md.
import { execFileSync } from "node:child_process";
import { existsSync, statSync } from "node:fs";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { Session } from "../tests/e2e/lib/session.mjs";
import { TestWeb, html } from "../tests/e2e/lib/servers.mjs";

const repo = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "..");
const build = process.env.LW_BUILD_DIR ?? path.join(repo, "build");
const host = path.join(build, "tests/e2e/lw_e2e_host");
const bare = path.join(build, "bare_webkit");
const rounds = Number(process.env.LW_BENCH_ROUNDS ?? 5);
const sequential = Number(process.env.LW_BENCH_CALLS ?? 2000);
const inFlight = 1000;

if (!existsSync(host)) throw new Error(`${host} is missing: build the tests first (cmake --build build)`);
const source = path.join(repo, "bench/bare_webkit.c");
if (!existsSync(bare) || statSync(bare).mtimeMs < statSync(source).mtimeMs) {
  const flags = execFileSync("pkg-config", ["--cflags", "--libs", "gtk+-3.0", "webkit2gtk-4.1"]).toString().trim();
  execFileSync("sh", ["-c", `cc -O2 -Wall -Wextra -Werror "${source}" -o "${bare}" ${flags}`], { stdio: "inherit" });
}

// `call` is the page's way to native code and back; the rest is the same for both.
const page = (label, call) => `<!doctype html><title>bench</title><script>
  const call = ${call};
  (async () => {
    for (let i = 0; i < 200; i++) await call();
    const times = [];
    const start = performance.now();
    for (let i = 0; i < ${sequential}; i++) {
      const t = performance.now();
      const answer = await call();
      times.push(performance.now() - t);
      if (answer !== "Lanternwell") throw new Error("unexpected answer " + answer);
    }
    const total = performance.now() - start;
    const burstStart = performance.now();
    await Promise.all(Array.from({ length: ${inFlight} }, () => call()));
    const burst = performance.now() - burstStart;
    times.sort((a, b) => a - b);
    fetch("/__report", { method: "POST", body: JSON.stringify({ label: ${JSON.stringify(label)},
      mean: total / ${sequential}, p95: times[Math.floor(times.length * 0.95)],
      sequentialPerSecond: ${sequential} / total * 1000, burstPerSecond: ${inFlight} / burst * 1000 }) });
  })();
</script>`;

const PAGES = {
  "/shell": page("shell", `() => window.__LANTERNWELL__.core.invoke("plugin:app|name", {})`),
  "/bare": page("bare", `() => window.webkit.messageHandlers.bench.postMessage("plugin:app|name")`),
};

const web = await TestWeb.start((url, req, res) => {
  const body = PAGES[url.pathname];
  return body ? html(res, body) : html(res, "no", 404);
}, { httpPorts: [5173], httpsPorts: [] });
const session = await Session.start();
const runs = { shell: [], bare: [] };
try {
  for (let round = 0; round < rounds; round++) {
    for (const [label, command] of [["shell", [host, "http://localhost:5173/shell"]],
                                    ["bare", [bare, "http://localhost:5173/bare", "--handler"]]]) {
      const launched = session.launch(command[0], command.slice(1));
      const report = await web.waitForReport((r) => r.label === label && !r.taken, { timeout: 120000 });
      report.taken = true;
      runs[label].push(report);
      launched.kill("SIGKILL");
      await launched.exitWithin(5000);
    }
  }
} finally {
  await session.stop();
  await web.stop();
}

const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const figure = (label, key) => median(runs[label].map((r) => r[key]));
const rows = [
  ["latency, mean (ms)", "mean", 3],
  // The engine rounds performance.now() to whole milliseconds, so single calls are timed coarsely.
  ["latency, 95th percentile (ms)", "p95", 0],
  ["calls per second, one at a time", "sequentialPerSecond", 0],
  [`calls per second, ${inFlight} in flight`, "burstPerSecond", 0],
];
console.log(`bridge round trip, medians of ${rounds} runs of ${sequential} calls each`);
console.log("figure".padEnd(36) + "shell".padStart(10) + "bare".padStart(10) + "ratio".padStart(8));
for (const [name, key, digits] of rows) {
  const shell = figure("shell", key);
  const bareValue = figure("bare", key);
  const ratio = key.endsWith("PerSecond") ? bareValue / shell : shell / bareValue;
  console.log(name.padEnd(36) + shell.toFixed(digits).padStart(10) + bareValue.toFixed(digits).padStart(10) +
    (ratio.toFixed(2) + "x").padStart(8));
}
console.log("ratio: how many times slower the shell is than the bare handler (target: at most 1.5x)");
