// Runs in the host's isolated script world, in the top frame only, where page scripts cannot reach it. It takes
// the calls of the global page interface over a private message channel, attaches the address of the document
// as this world sees it, and hands each call to native code; the answer goes back over the same channel to the
// caller alone. The channel's other end goes to the page interface at document start, before any page script
// runs, so no page script can read an answer or settle a call, and no other window can speak for this document.
(function () {
  "use strict";
  var HELLO = "__lw_bridge_hello";
  var OFFER = "__lw_bridge_port";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var bridge = handlers && handlers.lanternwell;
  if (!bridge) return;

  var channel = new MessageChannel();
  var port = channel.port1;
  var taken = false;

  function answer(id, ok, value) {
    port.postMessage({ id: id, ok: ok, value: value });
  }

  port.onmessage = function (event) {
    var request = event.data;
    if (!request || typeof request !== "object") return;
    var id = request.id;
    var body = request.body;
    if (typeof id !== "number" || !(id >= 1 && id <= 1e15) || Math.floor(id) !== id) return;
    if (typeof body !== "string") {
      answer(id, false, "invalid call: not a text");
      return;
    }
    var message = JSON.stringify({ url: String(window.location.href), body: body });
    bridge.postMessage(message).then(
      function (reply) {
        var parsed;
        try {
          parsed = JSON.parse(reply);
        } catch (e) {
          answer(id, false, "invalid answer from the host");
          return;
        }
        answer(id, parsed.ok === true, parsed.value);
      },
      function (error) {
        answer(id, false, String((error && error.message) || error));
      }
    );
  };

  // The page interface takes the offer by cancelling it. It may start before or after this script: whichever
  // comes second completes the hand-over at once, with events that are dispatched synchronously, so the port
  // never waits in any queue that a page script could read.
  function offer() {
    var event = new MessageEvent(OFFER, { ports: [channel.port2], cancelable: true });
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
