// The desktop session that every end-to-end test runs in.
import { test } from "node:test";
import assert from "node:assert/strict";
import { Session } from "./lib/session.mjs";

test("the display keeps its state when its last client leaves", async () => {
  // No window manager: the tool below is the display's only client, so its leaving would reset a server that
  // resets, and a client connecting meanwhile would be dropped.
  const session = await Session.start({ windowManager: false });
  try {
    await session.tool("xprop", ["-root", "-f", "LW_PROBE", "8s", "-set", "LW_PROBE", "kept"]);
    assert.match(await session.tool("xprop", ["-root", "LW_PROBE"]), /LW_PROBE\(STRING\) = "kept"/);
  } finally {
    await session.stop();
  }
});
