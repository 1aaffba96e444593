// Runs in the host's isolated script world, in the top frame only, where page scripts cannot reach it. It takes
// the calls of the global page interface over a private channel, attaches the address of the document as this
// world sees it, and hands each call to native code; the answer goes back over the same channel to the caller
// alone. The channel is an element that belongs to no document, known only to this script and the page
// interface, which get it at document start, before any page script runs: events dispatched on it reach no
// other listener, so no page script can read an answer or settle a call, and no other window can speak for
// this document. Its events are dispatched synchronously, so a call costs no extra task or process hop.
(function () {
  "use strict";
  var HELLO = "__lw_bridge_hello";
  var OFFER = "__lw_bridge_offer";
  var CALL = "call";
  var ANSWER = "answer";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var bridge = handlers && handlers.lanternwell;
  if (!bridge) return;

  var channel = document.createElement("div");
  var taken = false;

  // Calls and answers are texts "<id>:<JSON>": a string detail crosses between the worlds as it is, where an
  // object would be copied, and the page interface parses the answer straight into its own world.
  function answer(id, text) {
    channel.dispatchEvent(new CustomEvent(ANSWER, { detail: id + ":" + text }));
  }
  function fail(id, message) {
    answer(id, JSON.stringify({ ok: false, value: message }));
  }

  channel.addEventListener(CALL, function (event) {
    var request = event.detail;
    if (typeof request !== "string") return;
    var colon = request.indexOf(":");
    var idText = colon > 0 ? request.slice(0, colon) : "";
    if (!/^[0-9]{1,15}$/.test(idText)) return;
    var id = Number(idText);
    var message = JSON.stringify({ url: String(window.location.href), body: request.slice(colon + 1) });
    bridge.postMessage(message).then(
      function (reply) {
        if (typeof reply !== "string") fail(id, "invalid answer from the host");
        else answer(id, reply);
      },
      function (error) {
        fail(id, String((error && error.message) || error));
      }
    );
  });

  // The page interface takes the offer by cancelling it. It may start before or after this script: whichever
  // comes second completes the hand-over at once, so the channel never waits where a page script could see it.
  function offer() {
    var event = new MouseEvent(OFFER, { relatedTarget: channel, cancelable: true });
    if (!window.dispatchEvent(event)) {
      taken = true;
      window.removeEventListener(HELLO, onHello, true);
    }
  }
  function onHello(event) {
    event.stopImmediatePropagation();
    if (!taken) offer();
  }
  window.addEventListener(HELLO, onHello, true);
  offer();
})();
