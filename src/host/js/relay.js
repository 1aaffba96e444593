// Runs in the host's isolated script world, in the top frame only, where page scripts cannot reach it. It takes
// the calls that the page's own world posts to its own window, attaches the address of the document as this
// world sees it, and hands the call to native code; the answer goes back the same way. Messages from any other
// window (an iframe, another tab) are ignored, so nobody can speak for this document.
(function () {
  "use strict";
  var REQUEST = "__lw_req:";
  var ANSWER = "__lw_res:";
  var handlers = window.webkit && window.webkit.messageHandlers;
  var bridge = handlers && handlers.lanternwell;
  if (!bridge) return;

  function answer(id, ok, value) {
    window.postMessage(ANSWER + JSON.stringify({ id: id, ok: ok, value: value }), "*");
  }

  window.addEventListener(
    "message",
    function (event) {
      if (event.source !== window || typeof event.data !== "string") return;
      if (event.data.slice(0, REQUEST.length) !== REQUEST) return;
      var rest = event.data.slice(REQUEST.length);
      var colon = rest.indexOf(":");
      var idText = colon > 0 ? rest.slice(0, colon) : "";
      if (!/^[0-9]{1,15}$/.test(idText)) return;
      var id = Number(idText);
      var message = JSON.stringify({ url: String(window.location.href), body: rest.slice(colon + 1) });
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
    },
    true
  );
})();
