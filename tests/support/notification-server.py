#!/usr/bin/python3
"""A notification server for the end-to-end tests: owns org.freedesktop.Notifications on the session bus of the
environment and prints one JSON line per Notify call with everything the client sent.

  notification-server.py [--markup]     with --markup it advertises body-markup
"""
import json
import sys

from gi.repository import Gio, GLib

XML = """
<node>
  <interface name="org.freedesktop.Notifications">
    <method name="GetCapabilities"><arg type="as" direction="out"/></method>
    <method name="Notify">
      <arg type="s" direction="in"/><arg type="u" direction="in"/><arg type="s" direction="in"/>
      <arg type="s" direction="in"/><arg type="s" direction="in"/><arg type="as" direction="in"/>
      <arg type="a{sv}" direction="in"/><arg type="i" direction="in"/><arg type="u" direction="out"/>
    </method>
    <method name="CloseNotification"><arg type="u" direction="in"/></method>
    <method name="GetServerInformation">
      <arg type="s" direction="out"/><arg type="s" direction="out"/><arg type="s" direction="out"/>
      <arg type="s" direction="out"/>
    </method>
  </interface>
</node>"""


def main():
    markup = "--markup" in sys.argv
    connection = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    counter = [0]

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "GetCapabilities":
            caps = ["body", "body-markup"] if markup else ["body"]
            print(json.dumps({"capabilities_asked": True}), flush=True)
            invocation.return_value(GLib.Variant("(as)", (caps,)))
        elif method == "Notify":
            app, replaces, icon, summary, body, actions, hints, timeout = params.unpack()
            raw_hints = params.get_child_value(6)
            hint_types = {raw_hints.get_child_value(i).get_child_value(0).get_string():
                          raw_hints.get_child_value(i).get_child_value(1).get_variant().get_type_string()
                          for i in range(raw_hints.n_children())}
            counter[0] += 1
            print(json.dumps({"app_name": app, "replaces_id": replaces, "app_icon": icon, "summary": summary,
                              "body": body, "actions": actions, "hints": hints, "hint_types": hint_types,
                              "expire_timeout": timeout, "id": counter[0]}), flush=True)
            invocation.return_value(GLib.Variant("(u)", (counter[0],)))
        elif method == "GetServerInformation":
            invocation.return_value(GLib.Variant("(ssss)", ("test-server", "lanternwell", "1", "1.2")))
        else:
            invocation.return_value(None)

    node = Gio.DBusNodeInfo.new_for_xml(XML)
    connection.register_object("/org/freedesktop/Notifications", node.interfaces[0], on_call, None, None)
    loop = GLib.MainLoop()
    Gio.bus_own_name_on_connection(connection, "org.freedesktop.Notifications", Gio.BusNameOwnerFlags.NONE,
                                   lambda *_: print(json.dumps({"serving": True}), flush=True),
                                   lambda *_: loop.quit())
    loop.run()


if __name__ == "__main__":
    main()
