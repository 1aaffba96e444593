// The tray, notification and sound peers of the end-to-end tests: a session bus of their own that starts no
// services on demand (so no real notification server is ever activated behind a test's back), the test
// StatusNotifierWatcher and tray host, the recording notification server, and an ALSA configuration whose
// default device writes every sample into a file.
import { spawn, execFile } from "node:child_process";
import { readdir, stat, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { promisify } from "node:util";
import { once } from "node:events";
import { Session, PROGRAM, startDesktopSession, stopDesktopSession, waitFor } from "./session.mjs";

const run = promisify(execFile);
// Debian's own interpreter, which has the GObject bindings; another python3 may come first on PATH.
const PYTHON = "/usr/bin/python3";
const SUPPORT = path.resolve(path.dirname(fileURLToPath(import.meta.url)), "../../support");

// One chime of sounds/reminder.wav as the output stream writes it: 33,957 frames of 16-bit stereo.
export const CHIME_BYTES = 33957 * 4;

export class Peer {
  constructor(child) {
    this.child = child;
    this.messages = [];
    this.stderr = "";
    let partial = "";
    child.stdout.on("data", (chunk) => {
      partial += chunk;
      const lines = partial.split("\n");
      partial = lines.pop();
      for (const line of lines) if (line.trim()) this.messages.push(JSON.parse(line));
    });
    child.stderr.on("data", (chunk) => (this.stderr += chunk));
  }

  waitFor(predicate, options = {}) {
    return waitFor(() => this.messages.find(predicate), { what: "a message from a test peer", ...options });
  }

  stop() {
    if (this.child.exitCode === null && this.child.signalCode === null) this.child.kill("SIGTERM");
  }
}

export class TrayBus {
  static async start(session) {
    const bus = new TrayBus();
    bus.session = session;
    const config = path.join(session.root, "tray-bus.conf");
    await writeFile(
      config,
      `<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:dir=${session.env.XDG_RUNTIME_DIR}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
  <!-- A desktop's session bus (Debian's session.conf): a burst of calls is not cut short by the small defaults. -->
  <limit name="max_incoming_bytes">1000000000</limit>
  <limit name="max_outgoing_bytes">1000000000</limit>
  <limit name="max_message_size">1000000000</limit>
  <limit name="max_replies_per_connection">50000</limit>
</busconfig>
`,
    );
    bus.daemon = spawn("dbus-daemon", [`--config-file=${config}`, "--nofork", "--print-address=1"], {
      env: session.env,
      stdio: ["ignore", "pipe", "ignore"],
    });
    const [address] = await once(bus.daemon.stdout, "data");
    bus.address = address.toString().trim().split("\n")[0];
    bus.env = { DBUS_SESSION_BUS_ADDRESS: bus.address };
    bus.peers = [];
    return bus;
  }

  #peer(script, args) {
    const child = spawn(PYTHON, [path.join(SUPPORT, script), ...args], {
      env: { ...this.session.env, ...this.env },
      stdio: ["ignore", "pipe", "pipe"],
    });
    const peer = new Peer(child);
    this.peers.push(peer);
    return peer;
  }

  // The test watcher; with `host: false` it says that no tray host is registered until one registers.
  async watcher({ host = true } = {}) {
    const peer = this.#peer("sni-host.py", host ? ["watch"] : ["watch", "--no-host"]);
    await peer.waitFor((m) => m.watching);
    return peer;
  }

  async notificationServer({ markup = false } = {}) {
    const peer = this.#peer("notification-server.py", markup ? ["--markup"] : []);
    await peer.waitFor((m) => m.serving);
    return peer;
  }

  // One request of the tray host; resolves with its JSON answer.
  host(...args) {
    return this.hostWithin(20000, ...args);
  }

  // The same, for a request that may take long to build or to be answered.
  async hostWithin(timeout, ...args) {
    const { stdout } = await run(PYTHON, [path.join(SUPPORT, "sni-host.py"), ...args.map(String)], {
      env: { ...this.session.env, ...this.env },
      timeout,
      maxBuffer: 16 * 1024 * 1024,
    });
    const answer = JSON.parse(stdout);
    if (answer.error) throw new Error(answer.error);
    return answer;
  }

  stop() {
    for (const peer of this.peers) peer.stop();
    return stopDesktopSession(this.daemon);
  }
}

// A session with the tray bus, the test watcher and the program under test, once its window is up and its item
// registered.
export async function startWithTray() {
  const session = await Session.start();
  const bus = await TrayBus.start(session);
  const watcher = await bus.watcher();
  const app = session.launch(PROGRAM, [], { env: bus.env });
  await session.waitForWindow("Lanternwell");
  const item = (await watcher.waitFor((m) => m.registered)).registered;
  return { session, bus, watcher, app, item };
}

// An ALSA configuration whose default device writes the raw samples of each stream it opens into a file of its
// own: `file`, then `file`.0001 and so on (the file plugin's numbering when it must not truncate); `env` points
// ALSA at it.
export async function alsaFileSink(session, name = "sink") {
  const file = path.join(session.root, `${name}.raw`);
  const config = path.join(session.root, `${name}.conf`);
  await writeFile(
    config,
    `pcm.!default { type file; slave.pcm "null"; file "${file}"; format "raw"; truncate false }\n`,
  );
  return {
    file,
    env: { ALSA_CONFIG_PATH: `/usr/share/alsa/alsa.conf:${config}` },
    // The size of each stream's file, in the order the streams were opened.
    async streams() {
      const names = (await readdir(session.root)).filter((n) => n === `${name}.raw` || n.startsWith(`${name}.raw.`));
      names.sort();
      return Promise.all(names.map((n) => stat(path.join(session.root, n)).then((s) => s.size)));
    },
    async bytes() {
      return (await this.streams()).reduce((a, b) => a + b, 0);
    },
  };
}
