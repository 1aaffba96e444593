// The notification interface, window.__LANTERNWELL__.notification, and the page's own window.Notification
// turned into desktop notifications: both send through the host's notification service. It needs the global
// page interface and does nothing without it.
(function () {
  "use strict";
  var root = window.__LANTERNWELL__;
  if (!root || !root.core || root.notification) return;

  var invoke = root.core.invoke;
  // Desktop notifications need no permission of their own: the service grants every request.
  var permission = "granted";

  function isPermissionGranted() {
    return invoke("plugin:notification|is_permission_granted", {});
  }

  function requestPermission() {
    return invoke("plugin:notification|request_permission", {}).then(function (answer) {
      permission = answer;
      return answer;
    });
  }

  // Takes a title or an object with title and body; a missing title is left to the service, which uses the
  // product's name.
  function sendNotification(options) {
    var message = typeof options === "string" ? { title: options } : options || {};
    var args = {};
    if (message.title !== undefined && message.title !== null) args.title = String(message.title);
    if (message.body !== undefined && message.body !== null) args.body = String(message.body);
    return invoke("plugin:notification|notify", args);
  }

  function DesktopNotification(title, options) {
    if (!(this instanceof DesktopNotification)) {
      throw new TypeError("Failed to construct 'Notification': Please use the 'new' operator.");
    }
    if (arguments.length === 0) {
      throw new TypeError("Failed to construct 'Notification': 1 argument required, but only 0 present.");
    }
    var opts = options || {};
    var self = this;
    var target = document.createDocumentFragment();
    ["addEventListener", "removeEventListener", "dispatchEvent"].forEach(function (name) {
      self[name] = target[name].bind(target);
    });
    this.title = String(title);
    this.body = opts.body === undefined ? "" : String(opts.body);
    this.tag = opts.tag === undefined ? "" : String(opts.tag);
    this.icon = opts.icon === undefined ? "" : String(opts.icon);
    this.data = opts.data === undefined ? null : opts.data;
    this.onshow = null;
    this.onerror = null;
    this.onclick = null;
    this.onclose = null;

    function fire(type) {
      var event = new Event(type);
      var handler = self["on" + type];
      if (typeof handler === "function") handler.call(self, event);
      self.dispatchEvent(event);
    }

    sendNotification({ title: this.title, body: this.body }).then(
      function () {
        fire("show");
      },
      function () {
        fire("error");
      }
    );
  }

  DesktopNotification.prototype.close = function () {};

  Object.defineProperty(DesktopNotification, "permission", {
    get: function () {
      return permission;
    },
  });

  DesktopNotification.requestPermission = function (callback) {
    return requestPermission().then(function (answer) {
      if (typeof callback === "function") callback(answer);
      return answer;
    });
  };

  Object.defineProperty(DesktopNotification, "maxActions", { value: 0 });

  root.notification = Object.freeze({
    isPermissionGranted: isPermissionGranted,
    requestPermission: requestPermission,
    sendNotification: sendNotification,
  });

  Object.defineProperty(window, "Notification", {
    value: DesktopNotification,
    writable: true,
    configurable: true,
  });
})();
