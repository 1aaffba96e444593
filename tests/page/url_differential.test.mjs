// Our URL parser and URL Pattern against Chromium's URL and URLPattern, on addresses and patterns generated from
// a fixed seed. Any disagreement fails the test unless a rule of url_differential.known.mjs explains it.
// The C++ side is the url_probe tool ($LW_URL_PROBE, set by CTest).
import { test, before, after } from "node:test";
import assert from "node:assert/strict";
import { spawn } from "node:child_process";
import path from "node:path";
import { launchBrowser, REPO } from "./lib/browser.mjs";
import { KNOWN } from "./url_differential.known.mjs";

const PROBE = process.env.LW_URL_PROBE || path.join(REPO, "build/tests/page/url_probe");
const SEED = 0x1a7e12;
const URL_CASES = 1500;
const PATTERN_CASES = 700;
const INPUTS_PER_PATTERN = 4;

// mulberry32: small, fast and the same on every machine.
function generator(seed) {
  let state = seed >>> 0;
  const next = () => {
    state = (state + 0x6d2b79f5) >>> 0;
    let t = state;
    t = Math.imul(t ^ (t >>> 15), t | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return ((t ^ (t >>> 14)) >>> 0) / 4294967296;
  };
  const pick = (list) => list[Math.floor(next() * list.length)];
  const chance = (p) => next() < p;
  return { next, pick, chance };
}

// Address pieces: each list mixes the plain forms with the ones the standard rewrites or refuses.
const SCHEMES = ["https", "https", "http", "HTTPS", "ws", "wss", "ftp", "file", "sc", "non-special", "blob:https", "data", "mailto"];
const SEPARATORS = ["://", "://", "://", ":", ":/", ":///", ":\\\\", ":/\\", "://\t"];
const USERINFO = ["", "", "", "user@", "user:pass@", "u%20s@", ":@", "a:b:c@", "\u00fc@", "@", "a b@"];
const HOSTS = [
  "lanternwell.example", "LanternWell.Example", "app.lanternwell.example", "lanternwell.example.", "localhost",
  "127.0.0.1", "0x7f.1", "2130706433", "127.1", "0177.0.0.1", "1.2.3.4.5", "256.1.1.1", "1.2.3.09", "foo.09",
  "foo.0x4", "0x", "1.2.3.4.", "4294967296",
  "[::1]", "[0:0::1]", "[::ffff:192.168.0.1]", "[1:2:3:4:5:6:7:8]", "[::1.2.3]", "[1::2::3]", "[::", "[:1]",
  "[2001:DB8::1:0:0:1]", "[::127.0.0.1]",
  "b\u00fccher.example", "B\u00dcCHER.example", "xn--bcher-kva.example", "XN--BCHER-KVA.example", "xn--pokxncvks",
  "a.b.c.XN--pokxncvks", "\u00e9.xn--pokxncvks", "xn--", "xn--a", "\u2603", "%e2%98%83", "\ud83d\udeb2.com",
  "fa\u00df.de", "\uff2c\uff21\uff2e\uff34\uff25\uff32\uff2e\uff37\uff25\uff2c\uff2c.example", "a\u200db",
  "\u05d0a", "\u05d0\u05d1", "a%00b", "lanternwell.example%00.%C3%A9vil.test", "a\u0000\uff46b", "a b", "a%20b",
  "a<b", "a^b", "a|b", "%41.com", "%zz", "a..b", ".", "..", "ex%2Eample", "\u00ad", "a\u3002b", "\uff46\uff4f\uff4f.com",
  "xn--xn---epa", "%ef%bc%85", "\ufffd", "a\u2024b", "\u0130.example", "\u03c2.example", "%C3%A9vil.test",
];
const PORTS = ["", "", "", ":", ":80", ":443", ":8080", ":0", ":65535", ":65536", ":00443", ":8a", ": 80", ":5173"];
const SEGMENTS = ["a", "b", ".", "..", "%2e", "%2E%2e", "a b", "\u00e9", "%7e", "~", "\\", "C:", "c|", "", ";x", "a\tb",
  "%zz", "'", "\"", "<>", "^", "{}", "`", "%00", "\u0000"];
const QUERIES = ["", "", "?", "?q=1", "?a b", "?\u00e9", "?'x'", "?<>\"", "?%zz", "?a=1&b=2"];
const FRAGMENTS = ["", "", "#", "#f", "#a b", "#\u00e9", "#`x`", "#<>", "#%zz"];
const RELATIVE = ["", "a", "../a", "./b", "/x", "//h/p", "?q", "#f", "..", "\\\\x\\y", "http:foo", "https:a", "sc:b",
  "file:c", "//lanternwell.example:8080", "/..//x", "C|/y", "///z", "\t/tab"];
const BASES = ["https://lanternwell.example/a/b?x#y", "http://u:p@h:8080/d/e", "sc://h/a/b", "file:///C:/a/b",
  "sc:opaque", "mailto:x@y", "https://[::1]/a/", "file://host/share/x"];

function randomPath(random) {
  const count = Math.floor(random.next() * 4);
  let out = "";
  for (let i = 0; i < count; i++) out += (random.chance(0.9) ? "/" : "\\") + random.pick(SEGMENTS);
  return out;
}

function urlCases(random) {
  const cases = [];
  for (let i = 0; i < URL_CASES; i++) {
    if (random.chance(0.2)) {
      cases.push({ url: random.pick(RELATIVE) + (random.chance(0.3) ? randomPath(random) : ""), base: random.pick(BASES) });
      continue;
    }
    const input = random.pick(SCHEMES) + random.pick(SEPARATORS) + random.pick(USERINFO) + random.pick(HOSTS) +
      random.pick(PORTS) + randomPath(random) + random.pick(QUERIES) + random.pick(FRAGMENTS);
    cases.push({ url: input });
  }
  return cases;
}

// Pattern pieces, each with addresses' parts that it should and should not match.
const PROTOCOL_PIECES = [
  { p: "https", s: ["https", "http"] }, { p: "http", s: ["http", "https"] }, { p: "http{s}?", s: ["http", "https", "wss"] },
  { p: "*", s: ["https", "sc"] }, { p: ":proto", s: ["https", "wss"] }, { p: "(https|wss)", s: ["wss", "http"] },
  { p: "sc", s: ["sc", "https"] }, { p: "https?", s: ["https", "http"] }, { p: "HTTPS", s: ["https"] },
];
const HOST_PIECES = [
  { p: "lanternwell.example", s: ["lanternwell.example", "LanternWell.example", "lanternwell.example.evil.test"] },
  { p: "*.lanternwell.example", s: ["app.lanternwell.example", "lanternwell.example", "a.b.lanternwell.example"] },
  { p: ":sub.lanternwell.example", s: ["app.lanternwell.example", "a.b.lanternwell.example"] },
  { p: "{www.}?lanternwell.example", s: ["www.lanternwell.example", "lanternwell.example", "w.lanternwell.example"] },
  { p: "127.0.0.1", s: ["127.0.0.1", "0x7f.1", "127.1"] }, { p: "0x7f.1", s: ["127.0.0.1"] },
  { p: "[\\:\\:1]", s: ["[::1]", "[0:0::1]"] }, { p: "b\u00fccher.example", s: ["xn--bcher-kva.example", "b\u00fccher.example"] },
  { p: "xn--bcher-kva.example", s: ["b\u00fccher.example"] }, { p: "\ud83d\udeb2.com", s: ["\ud83d\udeb2.com", "xn--h78h.com"] },
  { p: "*", s: ["evil.test", "127.0.0.1"] }, { p: "LanternWell.EXAMPLE", s: ["lanternwell.example"] },
  { p: "(.*).example", s: ["a.example", "example"] }, { p: ":h(\\w+).example", s: ["abc.example", "a-b.example"] },
  { p: "%C3%BC.example", s: ["\u00fc.example", "xn--tda.example"] }, { p: "\u2603", s: ["xn--n3h"] },
  { p: "lanternwell.example", s: ["lanternwell.example", "lanternwell.example%00.%C3%A9vil.test", "lanternwell.example%2e"] },
];
const PORT_PIECES = [
  { p: "", s: ["", ":8080", ":443"] }, { p: ":8080", s: [":8080", ":80"] }, { p: ":*", s: ["", ":1"] },
  { p: ":(80|8080)", s: [":8080", ":80", ""] }, { p: ":443", s: ["", ":443"] }, { p: ":0443", s: [""] },
];
const PATH_PIECES = [
  { p: "/a", s: ["/a", "/b"] }, { p: "/:id", s: ["/42", "/abc", "/"] }, { p: "/:id(\\d+)", s: ["/42", "/x"] },
  { p: "/*", s: ["/any/thing", "", "/"] }, { p: "/:id?", s: ["", "/7"] }, { p: "/:rest*", s: ["/x/y", ""] },
  { p: "/:rest+", s: ["/x/y", ""] }, { p: "{/x}?", s: ["/x", ""] }, { p: "/files/*.tar.gz", s: ["/files/a.tar.gz", "/files/a.zip"] },
  { p: "/\\:x", s: ["/:x", "/x"] }, { p: "/%7e", s: ["/~", "/%7e"] }, { p: "/\u00e9", s: ["/%C3%A9", "/e"] },
  { p: "/(\\d+)", s: ["/12", "/a"] }, { p: "/:a-:b", s: ["/x-y", "/x"] }, { p: "/{:g}", s: ["/g"] },
  { p: "/(a|b)", s: ["/a", "/c"] }, { p: "/**", s: ["/x/y"] }, { p: "/*/*", s: ["/x/y", "/x"] },
  { p: "/a\\*b", s: ["/a*b", "/axb"] }, { p: "/:name([a-z]+)", s: ["/abc", "/ABC"] }, { p: "/a/../b", s: ["/b"] },
  { p: "/{a}?b", s: ["/ab", "/b"] }, { p: "/:x(.*)", s: ["/a/b", ""] }, { p: "/(x)?", s: ["/x", ""] },
  { p: "/:g.html", s: ["/index.html", "/a.b.html"] }, { p: "/course/:id/*?", s: ["/course/1", "/course/1/x"] },
  { p: "/ a", s: ["/%20a"] }, { p: "/%zz", s: ["/%zz"] }, { p: "/:v(\\p{L}+)", s: ["/abc", "/1"] },
  { p: "/(\\H)", s: ["/x"] }, { p: "/:a\u2192b", s: ["/x"] },
];
const SEARCH_PIECES = [
  { p: "", s: ["", "?q=1"] }, { p: "?q=:v", s: ["?q=1", "?r=1"] }, { p: "?*", s: ["?x", ""] }, { p: "?a=1", s: ["?a=1", "?a=2"] },
  { p: "?\u00e9", s: ["?%C3%A9"] },
];
const HASH_PIECES = [{ p: "", s: ["", "#f"] }, { p: "#:frag", s: ["#top", ""] }, { p: "#*", s: ["#x"] }, { p: "#top", s: ["#top", "#x"] }];
const PATTERN_BASES = ["https://lanternwell.example/course/7?x#y", "http://localhost:5173/a/b", "sc://h/x"];

function patternCases(random) {
  const cases = [];
  for (let i = 0; i < PATTERN_CASES; i++) {
    const pieces = [random.pick(PROTOCOL_PIECES), random.pick(HOST_PIECES), random.pick(PORT_PIECES)];
    const pathParts = [random.pick(PATH_PIECES)];
    if (random.chance(0.4)) pathParts.push(random.pick(PATH_PIECES));
    const search = random.pick(SEARCH_PIECES);
    const hash = random.pick(HASH_PIECES);
    const relative = random.chance(0.15);
    let pattern = pathParts.map((part) => part.p).join("") + search.p + hash.p;
    if (!relative) pattern = pieces[0].p + "://" + pieces[1].p + pieces[2].p + pattern;
    const inputs = [];
    for (let k = 0; k < INPUTS_PER_PATTERN; k++) {
      // Each piece's first sample is meant to match it: the first address takes only those, the others some.
      const sample = (list) => (k === 0 || random.chance(0.5) ? list[0] : random.pick(list));
      const protocol = relative ? random.pick(["https", "http"]) : sample(pieces[0].s);
      const host = relative ? random.pick(["lanternwell.example", "localhost:5173", "h"]) : sample(pieces[1].s);
      const port = relative ? "" : sample(pieces[2].s);
      inputs.push(protocol + "://" + host + port + pathParts.map((part) => sample(part.s)).join("") +
        sample(search.s) + sample(hash.s));
    }
    cases.push(relative ? { pattern, base: random.pick(PATTERN_BASES), inputs } : { pattern, inputs });
  }
  return cases;
}

function runProbe(requests) {
  return new Promise((resolve, reject) => {
    const child = spawn(PROBE, [], { stdio: ["pipe", "pipe", "inherit"] });
    let output = "";
    child.stdout.setEncoding("utf8");
    child.stdout.on("data", (chunk) => (output += chunk));
    child.on("error", reject);
    child.on("close", (code) => {
      if (code !== 0) return reject(new Error(`url_probe ended with ${code}`));
      resolve(output.trimEnd().split("\n").map((line) => JSON.parse(line)));
    });
    child.stdin.end(requests.map((request) => JSON.stringify(request)).join("\n") + "\n");
  });
}

// Runs in the page: the browser's answers, in the probe's form.
function browserAnswers(requests) {
  const COMPONENTS = ["protocol", "username", "password", "hostname", "port", "pathname", "search", "hash"];
  const URL_FIELDS = ["href", "origin", "protocol", "username", "password", "host", "hostname", "port", "pathname", "search", "hash"];
  return requests.map((request) => {
    if (request.url !== undefined) {
      let url;
      try {
        url = request.base === undefined ? new URL(request.url) : new URL(request.url, request.base);
      } catch {
        return { ok: false };
      }
      return Object.fromEntries([["ok", true], ...URL_FIELDS.map((field) => [field, url[field]])]);
    }
    let pattern;
    try {
      pattern = request.base === undefined ? new URLPattern(request.pattern) : new URLPattern(request.pattern, request.base);
    } catch {
      return { ok: false };
    }
    const results = request.inputs.map((input) => {
      let matched = false;
      let exec = null;
      try {
        matched = pattern.test(input);
        const result = pattern.exec(input);
        if (result) {
          exec = Object.fromEntries(COMPONENTS.map((name) => [name, {
            input: result[name].input,
            groups: Object.fromEntries(Object.entries(result[name].groups).map(([k, v]) => [k, v === undefined ? null : v])),
          }]));
        }
      } catch {
        matched = "threw";
      }
      return { test: matched, exec };
    });
    return { ok: true, components: Object.fromEntries(COMPONENTS.map((name) => [name, pattern[name]])), results };
  });
}

// Object keys in one order, so that answers compare as texts.
function canonical(value) {
  if (Array.isArray(value)) return value.map(canonical);
  if (value && typeof value === "object") {
    return Object.fromEntries(Object.keys(value).sort().map((key) => [key, canonical(value[key])]));
  }
  return value;
}

const same = (a, b) => JSON.stringify(canonical(a)) === JSON.stringify(canonical(b));

// One disagreement per URL case, and per pattern and input, so that each is judged on its own.
function disagreements(requests, ours, theirs) {
  const found = [];
  requests.forEach((request, i) => {
    const a = ours[i];
    const b = theirs[i];
    if (request.url !== undefined) {
      if (!same(a, b)) found.push({ case: { url: request.url, base: request.base }, ours: a, chromium: b });
      return;
    }
    const head = { pattern: request.pattern, base: request.base };
    if (a.ok !== b.ok || !same(a.components, b.components)) {
      found.push({ case: head, ours: a.ok ? { ok: true, ...a.components } : a, chromium: b.ok ? { ok: true, ...b.components } : b });
      return;
    }
    if (!a.ok) return;
    request.inputs.forEach((input, k) => {
      if (!same(a.results[k], b.results[k])) found.push({ case: { ...head, input }, ours: a.results[k], chromium: b.results[k] });
    });
  });
  return found;
}

// The rules that explain a disagreement, or null when together they do not.
function explain(disagreement) {
  let theirs = disagreement.chromium;
  const used = [];
  for (const rule of KNOWN) {
    const adjusted = rule.adjust(disagreement.case, disagreement.ours, theirs);
    if (adjusted !== theirs) {
      used.push(rule);
      theirs = adjusted;
    }
  }
  return same(disagreement.ours, theirs) ? used : null;
}

let harness;
let found;
before(async () => {
  harness = await launchBrowser();
  const random = generator(SEED);
  const requests = [...urlCases(random), ...patternCases(random)];
  const page = await harness.newPage();
  const [ours, theirs] = await Promise.all([runProbe(requests), page.evaluate(browserAnswers, requests)]);
  await page.close();
  assert.equal(ours.length, requests.length, "url_probe answered every request");
  found = disagreements(requests, ours, theirs).map((disagreement) => ({ ...disagreement, rules: explain(disagreement) }));
});
after(async () => {
  await harness?.close();
});

test("our URL parser and URL Pattern agree with Chromium on generated cases, but where a recorded rule explains it", () => {
  const unexplained = found.filter((disagreement) => disagreement.rules === null).map(({ rules, ...rest }) => rest);
  assert.deepEqual(unexplained, [], `${unexplained.length} disagreements with Chromium that no recorded rule explains`);
  const needed = new Set(found.flatMap((disagreement) => disagreement.rules ?? []));
  const unneeded = KNOWN.filter((rule) => !needed.has(rule)).map((rule) => rule.reason);
  assert.deepEqual(unneeded, [], "recorded rules that no disagreement needs any more");
});

test("no disagreement comes from a fault of ours still open", { todo: true }, () => {
  const open = found.filter((disagreement) => disagreement.rules?.some((rule) => rule.kind === "open"));
  assert.deepEqual(open.map((disagreement) => disagreement.case), []);
});
