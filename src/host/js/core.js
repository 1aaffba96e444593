// The global page interface of the Lanternwell desktop host, window.__LANTERNWELL__: calls into native code
// (core.invoke), the current window, the application's facts, events, and the drag region. Every call goes
// through the host's bridge and its access check; nothing here grants anything by itself.
(function () {
  "use strict";
  if (window.__LANTERNWELL__ && window.__LANTERNWELL__.core) return;

  var HELLO = "__lw_bridge_hello";
  var OFFER = "__lw_bridge_port";
  var DRAG_ATTRIBUTE = "data-lw-drag-region";
  var internals = window.__LANTERNWELL_INTERNALS__ || {};
  var ownLabel = internals.windowLabel || "main";
  // Kept from the start, so that a page that replaces these builtins later cannot change what its calls say or
  // read what comes back.
  var stringify = JSON.stringify;
  var PromiseType = Promise;
  var portsOf = Object.getOwnPropertyDescriptor(MessageEvent.prototype, "ports").get;
  var dataOf = Object.getOwnPropertyDescriptor(MessageEvent.prototype, "data").get;
  var apply = Reflect.apply;
  // No prototype methods: a page that patches Map cannot reach the waiting calls.
  var pending = Object.create(null);
  var queued = [];
  var send = null;
  var nextId = 1;

  function onAnswer(event) {
    var answer = apply(dataOf, event, []);
    if (!answer || typeof answer !== "object") return;
    var waiting = pending[answer.id];
    if (!waiting) return;
    delete pending[answer.id];
    if (answer.ok === true) waiting.resolve(answer.value);
    else waiting.reject(answer.value);
  }

  // The private channel to the relay, handed over by the relay before any page script runs (see its script).
  function onOffer(event) {
    if (send) return;
    var ports = apply(portsOf, event, []);
    if (!ports || ports.length !== 1) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    window.removeEventListener(OFFER, onOffer, true);
    var port = ports[0];
    port.onmessage = onAnswer;
    send = port.postMessage.bind(port);
    for (var i = 0; i < queued.length; i++) send(queued[i]);
    queued = null;
  }
  window.addEventListener(OFFER, onOffer, true);
  if (!send) window.dispatchEvent(new Event(HELLO));

  function invoke(cmd, args) {
    return new PromiseType(function (resolve, reject) {
      var body;
      try {
        body = stringify({ cmd: cmd, args: args === undefined ? {} : args });
      } catch (e) {
        reject(String(e));
        return;
      }
      var id = nextId++;
      pending[id] = { resolve: resolve, reject: reject };
      var request = { id: id, body: body };
      if (send) send(request);
      else queued[queued.length] = request;
    });
  }

  function windowCommand(label, command) {
    return function () {
      return invoke("plugin:window|" + command, { label: label });
    };
  }

  function windowFor(label) {
    return {
      label: label,
      minimize: windowCommand(label, "minimize"),
      toggleMaximize: windowCommand(label, "toggle_maximize"),
      close: windowCommand(label, "close"),
      startDragging: windowCommand(label, "start_dragging"),
      title: windowCommand(label, "title"),
      isVisible: windowCommand(label, "is_visible"),
      isMinimized: windowCommand(label, "is_minimized"),
      isMaximized: windowCommand(label, "is_maximized"),
      isFocused: windowCommand(label, "is_focused"),
      innerSize: windowCommand(label, "inner_size"),
      outerSize: windowCommand(label, "outer_size"),
      innerPosition: windowCommand(label, "inner_position"),
      outerPosition: windowCommand(label, "outer_position"),
      scaleFactor: windowCommand(label, "scale_factor"),
    };
  }

  var listeners = new Map();

  function unlisten(event, eventId) {
    listeners.delete(eventId);
    return invoke("plugin:event|unlisten", { event: event, eventId: eventId });
  }

  var events = {
    listen: function (event, handler) {
      return invoke("plugin:event|listen", { event: event }).then(function (eventId) {
        listeners.set(eventId, handler);
        return function () {
          return unlisten(event, eventId);
        };
      });
    },
    unlisten: unlisten,
    emit: function (event, payload) {
      return invoke("plugin:event|emit", { event: event, payload: payload });
    },
    emitTo: function (target, event, payload) {
      return invoke("plugin:event|emit_to", { target: target, event: event, payload: payload });
    },
    // Native code calls this for each listener that an event reaches.
    __deliver: function (message) {
      var handler = listeners.get(message.id);
      if (handler) handler({ event: message.event, id: message.id, payload: message.payload });
    },
  };

  function appCommand(command) {
    return function () {
      return invoke("plugin:app|" + command, {});
    };
  }

  window.__LANTERNWELL__ = Object.assign(window.__LANTERNWELL__ || {}, {
    core: { invoke: invoke },
    window: {
      getCurrentWindow: function () {
        return windowFor(ownLabel);
      },
    },
    app: {
      getName: appCommand("name"),
      getVersion: appCommand("version"),
      getIdentifier: appCommand("identifier"),
      getHostVersion: appCommand("host_version"),
    },
    event: events,
  });

  // The drag region: a left press directly on an element that carries the attribute (not on anything inside
  // it) moves the window, and a double press toggles maximization. Both go through the access check. The move
  // starts with the pointer's first motion while the button is held rather than at the press itself: once the
  // window manager takes the pointer for a move, the page never sees the release, and a second press would
  // not count as a double press.
  var pressed = false;
  document.addEventListener("mousedown", function (event) {
    pressed = false;
    var target = event.target;
    if (event.button !== 0 || !target || typeof target.hasAttribute !== "function") return;
    if (!target.hasAttribute(DRAG_ATTRIBUTE)) return;
    event.preventDefault();
    if (event.detail === 2) {
      invoke("plugin:window|internal_toggle_maximize", { label: ownLabel }).catch(function () {});
      return;
    }
    pressed = true;
  });
  document.addEventListener("mousemove", function (event) {
    if (!pressed) return;
    pressed = false;
    if ((event.buttons & 1) === 0) return;
    invoke("plugin:window|start_dragging", { label: ownLabel }).catch(function () {});
  });
  document.addEventListener("mouseup", function () {
    pressed = false;
  });
})();
