// The global page interface of the Lanternwell desktop host, window.__LANTERNWELL__: calls into native code
// (core.invoke), the current window, the application's facts, events, and the drag region. Every call goes
// through the host's bridge and its access check; nothing here grants anything by itself.
(function () {
  "use strict";
  if (window.__LANTERNWELL__ && window.__LANTERNWELL__.core) return;

  var HELLO = "__lw_bridge_hello";
  var OFFER = "__lw_bridge_offer";
  var CALL = "call";
  var ANSWER = "answer";
  var DRAG_ATTRIBUTE = "data-lw-drag-region";
  var internals = window.__LANTERNWELL_INTERNALS__ || {};
  var ownLabel = internals.windowLabel || "main";
  // Kept from the start, so that a page that replaces these builtins later cannot change what its calls say or
  // read what comes back.
  var stringify = JSON.stringify;
  var parse = JSON.parse;
  var indexOf = String.prototype.indexOf;
  var slice = String.prototype.slice;
  var PromiseType = Promise;
  var CustomEventType = CustomEvent;
  var dispatch = EventTarget.prototype.dispatchEvent;
  var detailOf = Object.getOwnPropertyDescriptor(CustomEvent.prototype, "detail").get;
  var relatedTargetOf = Object.getOwnPropertyDescriptor(MouseEvent.prototype, "relatedTarget").get;
  var apply = Reflect.apply;
  var defer = queueMicrotask;
  // No prototype methods: a page that patches Map cannot reach the waiting calls.
  var pending = Object.create(null);
  var queued = [];
  var channel = null;
  var nextId = 1;

  // Answers are texts "<id>:<JSON of {ok, value}>" (see the relay).
  function onAnswer(event) {
    var text = apply(detailOf, event, []);
    if (typeof text !== "string") return;
    var colon = apply(indexOf, text, [":"]);
    var id = apply(slice, text, [0, colon]);
    var waiting = pending[id];
    if (colon < 1 || !waiting) return;
    delete pending[id];
    var answer;
    try {
      answer = parse(apply(slice, text, [colon + 1]));
    } catch (e) {
      waiting.reject("invalid answer from the host");
      return;
    }
    var ok = !!answer && answer.ok === true;
    var value = answer ? answer.value : "invalid answer from the host";
    // Settled once this event is over: resolving looks up a "then" of the value, which a page may have put on
    // Object.prototype, and page code must not run while window.event still names the channel.
    defer(function () {
      if (ok) waiting.resolve(value);
      else waiting.reject(value);
    });
  }

  function send(request) {
    apply(dispatch, channel, [new CustomEventType(CALL, { detail: request })]);
  }

  // The private channel to the relay, handed over by the relay before any page script runs (see its script).
  function onOffer(event) {
    if (channel) return;
    var target = apply(relatedTargetOf, event, []);
    if (!target) return;
    event.stopImmediatePropagation();
    event.preventDefault();
    window.removeEventListener(OFFER, onOffer, true);
    channel = target;
    channel.addEventListener(ANSWER, onAnswer);
    var waiting = queued;
    queued = null;
    for (var i = 0; i < waiting.length; i++) send(waiting[i]);
  }
  window.addEventListener(OFFER, onOffer, true);
  if (!channel) window.dispatchEvent(new Event(HELLO));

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
      var request = id + ":" + body;
      if (channel) send(request);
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

  // Each listener keeps the id it was first given, which is what the page sees; the native side knows it by
  // the id of its latest registration.
  var listeners = new Map();
  var byNativeId = new Map();

  function unlisten(event, eventId) {
    var entry = listeners.get(eventId);
    listeners.delete(eventId);
    if (entry) byNativeId.delete(entry.nativeId);
    return invoke("plugin:event|unlisten", { event: event, eventId: entry ? entry.nativeId : eventId });
  }

  // The native side forgets a document's listeners once a navigation away from it starts. A document that the
  // back-forward cache brings back still holds them, so it registers each one again.
  window.addEventListener("pageshow", function (event) {
    if (!event.persisted) return;
    listeners.forEach(function (entry, eventId) {
      invoke("plugin:event|listen", { event: entry.event }).then(function (nativeId) {
        if (listeners.get(eventId) !== entry) {
          invoke("plugin:event|unlisten", { event: entry.event, eventId: nativeId }).catch(function () {});
          return;
        }
        byNativeId.delete(entry.nativeId);
        entry.nativeId = nativeId;
        byNativeId.set(nativeId, eventId);
      }, function () {});
    });
  });

  var events = {
    listen: function (event, handler) {
      return invoke("plugin:event|listen", { event: event }).then(function (eventId) {
        listeners.set(eventId, { event: event, handler: handler, nativeId: eventId });
        byNativeId.set(eventId, eventId);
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
      var eventId = byNativeId.get(message.id);
      var entry = eventId === undefined ? undefined : listeners.get(eventId);
      if (entry) entry.handler({ event: message.event, id: eventId, payload: message.payload });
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
