// The sign-in provider of the tests: oauth2-mock-server on 127.0.0.1 with its issuer pinned to that address,
// plus a record of what the shell sent, since the mock does not itself insist on the client secret.
// Also sets up the stand-in browser: a .desktop file for http(s) addresses in a temporary XDG data folder and
// the mimeapps.list that makes it the default, which is what g_app_info_launch_default_for_uri consults.
import { mkdir, writeFile } from "node:fs/promises";
import path from "node:path";
import { fileURLToPath } from "node:url";
import { OAuth2Server } from "oauth2-mock-server";

const HERE = path.dirname(fileURLToPath(import.meta.url));

// Starts the provider on `port` (0: any free one). `seen` collects { authorize: [query], token: [form],
// revoke: [form] }; `refuseNextCode()` makes the next code exchange fail the way a provider refuses a code, and
// `denyNextAuthorization()` sends the next authorization back with an error instead of a code.
export async function startProvider(port = 0) {
  const server = new OAuth2Server();
  await server.issuer.keys.generate("RS256");
  await server.start(port, "127.0.0.1");
  // The mock names itself "localhost"; the shell's build pins the issuer to the loopback address.
  server.issuer.url = `http://127.0.0.1:${server.address().port}`;
  const issuer = server.issuer.url;
  const seen = { authorize: [], token: [], revoke: [] };
  let refuse = false;
  let deny = false;
  server.service.on("beforeAuthorizeRedirect", (redirect, req) => {
    seen.authorize.push(Object.fromEntries(new URL(req.url, issuer).searchParams));
    if (deny) {
      deny = false;
      redirect.url.searchParams.delete("code");
      redirect.url.searchParams.set("error", "access_denied");
      redirect.url.searchParams.set("error_description", "The user declined");
    }
  });
  server.service.on("beforeResponse", (response, req) => {
    seen.token.push({ ...req.body });
    if (refuse && req.body.grant_type === "authorization_code") {
      refuse = false;
      response.statusCode = 400;
      response.body = { error: "invalid_grant", error_description: "Bad Request" };
    }
  });
  // The mock answers a revocation without reading its body, so the form is read here, before that answer ends
  // the request.
  server.service.on("beforeRevoke", (_response, req) => {
    let body = "";
    req.setEncoding("utf8");
    req.on("data", (chunk) => (body += chunk));
    req.on("end", () => seen.revoke.push(Object.fromEntries(new URLSearchParams(body))));
  });
  return {
    issuer,
    endpoints: { auth: `${issuer}/authorize`, token: `${issuer}/token`, revoke: `${issuer}/revoke`, issuer },
    seen,
    refuseNextCode() {
      refuse = true;
    },
    // The next authorization comes back the way it does when the user declines the consent screen.
    denyNextAuthorization() {
      deny = true;
    },
    stop: () => server.stop(),
  };
}

// Makes the stand-in browser the default for http and https below `home` (XDG_DATA_HOME and XDG_CONFIG_HOME
// there), logging its visits to `log`. Returns the environment to give the shell.
export async function installBrowser(home, log) {
  const data = path.join(home, ".local/share");
  const config = path.join(home, ".config");
  await mkdir(path.join(data, "applications"), { recursive: true });
  await mkdir(config, { recursive: true });
  await writeFile(
    path.join(data, "applications", "lw-test-browser.desktop"),
    "[Desktop Entry]\nType=Application\nName=Test browser\n" +
      `Exec=${process.execPath} ${path.join(HERE, "oidc-browser.mjs")} %u\n` +
      "MimeType=x-scheme-handler/http;x-scheme-handler/https;\n",
  );
  await writeFile(
    path.join(config, "mimeapps.list"),
    "[Default Applications]\nx-scheme-handler/http=lw-test-browser.desktop\n" +
      "x-scheme-handler/https=lw-test-browser.desktop\n",
  );
  return { XDG_DATA_HOME: data, XDG_CONFIG_HOME: config, LW_OIDC_BROWSER_LOG: log };
}
