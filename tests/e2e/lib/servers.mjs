// The test's own web: one handler served over https on 443 (the course's address and every test host name,
// with a certificate of the test CA that tests/support/e2e-run made) and over http on 80, 5173 and 5174. Pages
// report back to the test with POST /__report (a JSON body), from any origin.
import http from "node:http";
import https from "node:https";
import { readFileSync } from "node:fs";
import path from "node:path";
import { waitFor } from "./session.mjs";

export class TestWeb {
  constructor(handler) {
    this.handler = handler;
    this.reports = [];
    this.requests = [];
    this.servers = [];
  }

  static async start(handler, { httpPorts = [80, 5173, 5174], httpsPorts = [443] } = {}) {
    const web = new TestWeb(handler);
    const pki = process.env.LW_TEST_PKI;
    if (!pki) throw new Error("LW_TEST_PKI is not set: run the test through tests/support/e2e-run");
    const tls = {
      key: readFileSync(path.join(pki, "server.key")),
      cert: readFileSync(path.join(pki, "server.pem")),
    };
    const listener = (scheme) => (req, res) => web.#serve(scheme, req, res);
    for (const port of httpsPorts) web.servers.push(await listen(https.createServer(tls, listener("https")), port));
    for (const port of httpPorts) web.servers.push(await listen(http.createServer(listener("http")), port));
    return web;
  }

  #serve(scheme, req, res) {
    const url = new URL(req.url, `${scheme}://${req.headers.host}`);
    this.requests.push(url.href);
    if (url.pathname === "/__report") {
      res.setHeader("Access-Control-Allow-Origin", "*");
      if (req.method === "OPTIONS") {
        res.setHeader("Access-Control-Allow-Headers", "content-type");
        res.end();
        return;
      }
      let body = "";
      req.on("data", (chunk) => (body += chunk));
      req.on("end", () => {
        try {
          this.reports.push({ from: url.searchParams.get("from") ?? req.headers.origin, ...JSON.parse(body) });
        } catch {
          this.reports.push({ invalid: body });
        }
        res.end("ok");
      });
      return;
    }
    Promise.resolve(this.handler(url, req, res)).catch((error) => {
      res.statusCode = 500;
      res.end(String(error));
    });
  }

  // Waits for a report that matches `predicate`.
  waitForReport(predicate, options = {}) {
    return waitFor(() => this.reports.find(predicate), { what: "a report from the page", ...options });
  }

  async stop() {
    await Promise.all(
      this.servers.map(
        (server) =>
          new Promise((resolve) => {
            server.closeAllConnections?.();
            server.close(() => resolve());
          }),
      ),
    );
  }
}

function listen(server, port) {
  return new Promise((resolve, reject) => {
    server.once("error", reject);
    server.listen(port, "127.0.0.1", () => resolve(server));
  });
}

export function html(res, body, status = 200) {
  res.statusCode = status;
  res.setHeader("Content-Type", "text/html; charset=utf-8");
  res.end(body);
}

// A script for a test page: calls each command through the global page interface and reports every outcome as
// {label, results: [{cmd, ok, value}]} to the report endpoint at `reportTo`.
export function probeScript({ label, commands, reportTo }) {
  return `
(async function () {
  const results = [];
  for (const [cmd, args] of ${JSON.stringify(commands)}) {
    try {
      const value = await window.__LANTERNWELL__.core.invoke(cmd, args);
      results.push({ cmd, ok: true, value });
    } catch (error) {
      results.push({ cmd, ok: false, value: String(error) });
    }
  }
  await fetch(${JSON.stringify(reportTo)}, {
    method: "POST",
    mode: "no-cors",
    headers: { "content-type": "text/plain" },
    body: JSON.stringify({ label: ${JSON.stringify(label)}, href: location.href, results }),
  });
})();`;
}
