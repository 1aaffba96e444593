// One desktop session for an end-to-end test: temporary HOME and XDG folders, a virtual display (Xvfb on a
// free display number), a window manager (openbox, so focus behaves as on a desktop), a private session bus,
// and the program under test started inside it. Everything is stopped and removed by stop().
import { spawn, execFile } from "node:child_process";
import { mkdtemp, mkdir, readdir, readFile, rm } from "node:fs/promises";
import { tmpdir } from "node:os";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { once } from "node:events";

const run = promisify(execFile);

export const sleep = (ms) => new Promise((resolve) => setTimeout(resolve, ms));

// Resolves when `check` returns a truthy value; fails after `timeout` ms with `what` in the message.
export async function waitFor(check, { timeout = 20000, interval = 100, what = "condition" } = {}) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await check();
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(interval);
  }
}

const DESKTOP_SESSION = fileURLToPath(new URL("../../../tools/lib/desktop-session", import.meta.url));

// Starts the shared desktop-session script with `args` and `env`; resolves with the child and the variables it
// printed (DISPLAY, DBUS_SESSION_BUS_ADDRESS, the process ids) once it reports READY. The script stops its
// processes when it gets SIGTERM or when this process ends.
export function startDesktopSession(args, env) {
  const child = spawn(DESKTOP_SESSION, args, { env, stdio: ["ignore", "pipe", "pipe"] });
  return new Promise((resolve, reject) => {
    const values = {};
    let text = "";
    let errors = "";
    child.stderr.on("data", (chunk) => (errors += chunk));
    child.stdout.on("data", (chunk) => {
      text += chunk;
      const lines = text.split("\n");
      text = lines.pop();
      for (const line of lines) {
        if (line === "READY") resolve({ child, values });
        const at = line.indexOf("=");
        if (at > 0) values[line.slice(0, at)] = line.slice(at + 1);
      }
    });
    child.once("exit", (code) => reject(new Error(`desktop session ended early (${code}): ${errors.trim()}`)));
  });
}

// The resident memory (VmRSS) of a process, in KiB, and the number of its threads.
export async function residentKiB(pid) {
  const status = await readFile(`/proc/${pid}/status`, "utf8");
  return Number(/^VmRSS:\s+(\d+) kB$/m.exec(status)[1]);
}

export async function threadCount(pid) {
  return (await readdir(`/proc/${pid}/task`)).length;
}

// Stops a desktop-session script and waits until it has stopped what it started.
export async function stopDesktopSession(child) {
  if (child.exitCode !== null || child.signalCode !== null) return;
  const ended = once(child, "exit");
  child.kill("SIGTERM");
  await Promise.race([ended, sleep(5000)]);
}

// A started program: its output as lines, and how it ended.
export class Launched {
  constructor(child) {
    this.child = child;
    this.lines = [];
    this.stderr = "";
    this.exited = new Promise((resolve) => {
      child.once("exit", (code, signal) => resolve({ code, signal }));
    });
    let partial = "";
    child.stdout.on("data", (chunk) => {
      partial += chunk;
      const parts = partial.split("\n");
      partial = parts.pop();
      this.lines.push(...parts);
    });
    child.stderr.on("data", (chunk) => {
      this.stderr += chunk;
    });
  }

  // Waits for a line of standard output that matches `pattern` (a RegExp or a text it contains).
  waitForLine(pattern, options = {}) {
    const test = (line) => (pattern instanceof RegExp ? pattern.test(line) : line.includes(pattern));
    return waitFor(() => this.lines.find(test), { what: `output line ${pattern}`, ...options }).catch((error) => {
      error.message += `\n-- output:\n${this.lines.join("\n")}\n-- errors:\n${this.stderr.slice(-2000)}`;
      throw error;
    });
  }

  async exitWithin(ms) {
    return Promise.race([this.exited, sleep(ms).then(() => null)]);
  }

  kill(signal = "SIGTERM") {
    try {
      process.kill(-this.child.pid, signal);
    } catch {
      // The group is gone already.
    }
  }
}

export class Session {
  static async start({ screen = "1600x1000x24", windowManager = true } = {}) {
    const session = new Session();
    try {
      await session.#start(screen, windowManager);
    } catch (error) {
      // The display, bus or window manager started so far would otherwise keep the test process alive until
      // its test times out, hiding which part failed.
      await session.stop().catch(() => {});
      throw error;
    }
    return session;
  }

  #desktop = null;
  #launched = [];

  async #start(screen, windowManager) {
    this.root = await mkdtemp(path.join(tmpdir(), "lw-e2e-"));
    const dirs = {
      HOME: "home",
      XDG_CONFIG_HOME: "config",
      XDG_DATA_HOME: "data",
      XDG_CACHE_HOME: "cache",
      XDG_STATE_HOME: "state",
      XDG_RUNTIME_DIR: "runtime",
    };
    this.env = { PATH: process.env.PATH, LANG: "C.UTF-8", NO_AT_BRIDGE: "1" };
    // Sanitizer builds keep their settings; leaks that system libraries keep until exit are not ours.
    for (const name of ["ASAN_OPTIONS", "UBSAN_OPTIONS"]) {
      if (process.env[name]) this.env[name] = process.env[name];
    }
    if (process.env.ASAN_OPTIONS) {
      const suppressions = new URL("../../support/lsan-system.supp", import.meta.url).pathname;
      this.env.LSAN_OPTIONS = `suppressions=${suppressions}:print_suppressions=0`;
    }
    for (const [name, dir] of Object.entries(dirs)) {
      const full = path.join(this.root, dir);
      await mkdir(full, { recursive: true, mode: 0o700 });
      this.env[name] = full;
    }

    const args = ["--xvfb", "--screen", screen, "--bus", "session"];
    if (windowManager) args.push("--window-manager");
    const { child, values } = await startDesktopSession(args, this.env);
    this.#desktop = child;
    this.env.DISPLAY = values.DISPLAY;
    this.env.DBUS_SESSION_BUS_ADDRESS = values.DBUS_SESSION_BUS_ADDRESS;
  }

  // Runs an X or desktop tool against this session; resolves with its standard output.
  async tool(command, args, options = {}) {
    const { stdout } = await run(command, args, { env: this.env, timeout: 30000, ...options });
    return stdout;
  }

  // Starts a program in the session. `env` adds to the session's variables.
  launch(binary, args = [], { env = {}, cwd } = {}) {
    const child = spawn(binary, args, {
      env: { ...this.env, ...env },
      cwd: cwd ?? this.env.HOME,
      stdio: ["ignore", "pipe", "pipe"],
      // A group of its own, so that stopping it also stops the web view's helper processes.
      detached: true,
    });
    const launched = new Launched(child);
    this.#launched.push(launched);
    return launched;
  }

  // The X window ids of visible windows whose name matches, waiting until there is one.
  async waitForWindow(name = "Lanternwell", { timeout = 30000 } = {}) {
    return waitFor(
      async () => {
        const out = await this.tool("xdotool", ["search", "--onlyvisible", "--name", name]).catch(() => "");
        const ids = out.split("\n").filter(Boolean);
        return ids.length ? ids : null;
      },
      { timeout, what: `a visible window named ${name}` },
    );
  }

  async visibleWindows(name = "Lanternwell") {
    const out = await this.tool("xdotool", ["search", "--onlyvisible", "--name", name]).catch(() => "");
    return out.split("\n").filter(Boolean);
  }

  // Saves a picture of the whole screen.
  async screenshot(file) {
    await this.tool("import", ["-window", "root", file]);
    return file;
  }

  // Ends every program started so far (and their helper processes), for a clean start of the next test.
  async endAll() {
    for (const launched of this.#launched) launched.kill("SIGKILL");
    await Promise.all(this.#launched.map((l) => l.exitWithin(5000)));
    this.#launched = [];
  }

  async stop() {
    await this.endAll();
    if (this.#desktop) await stopDesktopSession(this.#desktop);
    if (!process.env.LW_KEEP_E2E) {
      await rm(this.root, { recursive: true, force: true, maxRetries: 10, retryDelay: 200 });
    }
  }
}

// The program under test: the shell once it is built, else what the caller names.
export const PROGRAM = process.env.LANTERNWELL_BIN;
export const HOST = process.env.LW_E2E_HOST;
