// The log interface, window.__LANTERNWELL__.log: messages go to the host's log service, and attachLogger /
// attachConsole follow the log events. It needs the global page interface and does nothing without it.
(function () {
  "use strict";
  var root = window.__LANTERNWELL__;
  if (!root || !root.core || !root.event || root.log) return;

  var LEVELS = { trace: 1, debug: 2, info: 3, warn: 4, error: 5 };
  var LOG_EVENT = "log://log";

  function send(level) {
    return function (message, options) {
      var opts = options || {};
      return root.core.invoke("plugin:log|log", {
        level: LEVELS[level],
        message: String(message),
        location: opts.location,
        file: opts.file,
        line: opts.line,
        keyValues: opts.keyValues,
      });
    };
  }

  function attachLogger(handler) {
    return root.event.listen(LOG_EVENT, function (event) {
      var payload = event.payload || {};
      handler({ level: payload.level, message: payload.message });
    });
  }

  function attachConsole() {
    return attachLogger(function (record) {
      var write =
        record.level >= LEVELS.error
          ? console.error
          : record.level >= LEVELS.warn
            ? console.warn
            : record.level >= LEVELS.info
              ? console.info
              : record.level >= LEVELS.debug
                ? console.debug
                : console.trace;
      write.call(console, record.message);
    });
  }

  root.log = {
    trace: send("trace"),
    debug: send("debug"),
    info: send("info"),
    warn: send("warn"),
    error: send("error"),
    attachLogger: attachLogger,
    attachConsole: attachConsole,
  };
})();
