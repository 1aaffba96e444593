(function () {
  "use strict";

  const CLIENT_ID = "@@LW\CLIENT_ID@@";
  const CLIENT_SECRET = "@@LW\CLIENT_SECRET@@";

  // Only the length of the secret is ever reported, never any part of the credential. A byte-order mark that had
  // crept into the secret given to the build once made it 36 characters long instead of 35, and Google answered
  // that the client secret was invalid, which read like a wrong secret rather than a damaged copy of the right
  // one; the length alone identifies that failure at once.
  function fingerprint() {
    return "secretLen=" + CLIENT_SECRET.length;
  }

  window.__lwlDesktopGoogleSignIn = async function () {
    if (CLIENT_SECRET === "") {
      throw new Error("Desktop build compiled without client secret");
    }
    try {
      const result = await window.__LANTERNWELL__.core.invoke("plugin:google-auth|sign_in", {
        payload: {
          clientId: CLIENT_ID,
          clientSecret: CLIENT_SECRET,
          scopes: ["openid", "email", "profile"],
          successHtmlResponse:
            "<html><body style='font-family:sans-serif;text-align:center;padding-top:80px'><h2>Signed in to Lanternwell</h2><p>You can close this window and return to the app.</p></body></html>",
        },
      });
      if (result && result.idToken) {
        return result.idToken;
      }
      return null;
    } catch (e) {
      throw new Error(String(e) + "  [" + fingerprint() + "]");
    }
  };
})();
