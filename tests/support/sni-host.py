#!/usr/bin/python3
"""A StatusNotifierWatcher and a tray host for the end-to-end tests, on the session bus of the environment.

  sni-host.py watch [--no-host]          own org.kde.StatusNotifierWatcher; print one JSON line per
                                         registration ({"registered": service, "sender": unique name});
                                         with --no-host no tray host is registered until one registers
  sni-host.py register-host              register a tray host with the watcher
  sni-host.py props SERVICE              print the item's properties as JSON
  sni-host.py menu SERVICE               print the item's menu (GetLayout, GetGroupProperties, AboutToShow) as JSON
  sni-host.py call SERVICE METHOD X Y    call Activate, ContextMenu or SecondaryActivate
  sni-host.py click SERVICE ID [group]   send a dbusmenu "clicked" event, with Event or EventGroup
  sni-host.py flood SERVICE METHOD COUNT ID [EVENT]
                                         send one GetGroupProperties, AboutToShowGroup or EventGroup call
                                         that names ID (with EVENT, "hovered" unless told) COUNT times; print
                                         how long the answer took ("seconds") and the sending ("sent"), and
                                         the refusal or the answer; to SERVICE org.lanternwell.Nobody, which
                                         nobody owns, it measures the bus's own part
  sni-host.py time-events SERVICE COUNT  send COUNT EventGroup calls of one "hovered" event on item 1, one
                                         after another (after 100 of warm-up); print their latency in µs
"""
import json
import os
import struct
import sys
import time

from gi.repository import Gio, GLib

ITEM_PATH = "/StatusNotifierItem"
ITEM_IFACE = "org.kde.StatusNotifierItem"
MENU_IFACE = "com.canonical.dbusmenu"
WATCHER_XML = """
<node>
  <interface name="org.kde.StatusNotifierWatcher">
    <method name="RegisterStatusNotifierItem"><arg type="s" direction="in"/></method>
    <method name="RegisterStatusNotifierHost"><arg type="s" direction="in"/></method>
    <method name="GetObjectPathForItemName"><arg type="s" direction="in"/><arg type="s" direction="out"/></method>
    <signal name="StatusNotifierItemRegistered"><arg type="s"/></signal>
    <signal name="StatusNotifierItemUnregistered"><arg type="s"/></signal>
    <signal name="StatusNotifierHostRegistered"/>
    <property name="RegisteredStatusNotifierItems" type="as" access="read"/>
    <property name="IsStatusNotifierHostRegistered" type="b" access="read"/>
    <property name="ProtocolVersion" type="i" access="read"/>
  </interface>
</node>"""


def bus():
    return Gio.bus_get_sync(Gio.BusType.SESSION, None)


def call(connection, service, path, iface, method, args, reply_type):
    return connection.call_sync(service, path, iface, method, args,
                                GLib.VariantType(reply_type) if reply_type else None,
                                Gio.DBusCallFlags.NONE, 5000, None)


def watch(host=True):
    connection = bus()
    items = []
    hosts = [True] if host else []

    def on_call(conn, sender, path, iface, method, params, invocation):
        if method == "RegisterStatusNotifierItem":
            service = params.unpack()[0]
            items.append(service)
            print(json.dumps({"registered": service, "sender": sender}), flush=True)
            # A real host started against this watcher learns of the item the usual way.
            conn.emit_signal(None, path, iface, "StatusNotifierItemRegistered", GLib.Variant("(s)", (service,)))
        if method == "RegisterStatusNotifierHost":
            hosts.append(params.unpack()[0])
            print(json.dumps({"host": params.unpack()[0]}), flush=True)
            invocation.return_value(None)
            # Both ways a watcher tells of a new host: its own signal and the property's change notice.
            conn.emit_signal(None, path, iface, "StatusNotifierHostRegistered", None)
            conn.emit_signal(None, path, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                             GLib.Variant("(sa{sv}as)", (iface, {"IsStatusNotifierHostRegistered":
                                                                 GLib.Variant("b", True)}, [])))
            return
        if method == "GetObjectPathForItemName":
            # The extension that gtk-sni-tray's host asks its watcher for.
            invocation.return_value(GLib.Variant("(s)", (ITEM_PATH,)))
            return
        invocation.return_value(None)

    def on_get(conn, sender, path, iface, name):
        if name == "RegisteredStatusNotifierItems":
            return GLib.Variant("as", items)
        if name == "IsStatusNotifierHostRegistered":
            return GLib.Variant("b", bool(hosts))
        return GLib.Variant("i", 0)

    node = Gio.DBusNodeInfo.new_for_xml(WATCHER_XML)
    connection.register_object("/StatusNotifierWatcher", node.interfaces[0], on_call, on_get, None)
    loop = GLib.MainLoop()

    def acquired(*_):
        print(json.dumps({"watching": True}), flush=True)

    Gio.bus_own_name_on_connection(connection, "org.kde.StatusNotifierWatcher",
                                   Gio.BusNameOwnerFlags.NONE, acquired, lambda *_: loop.quit())
    loop.run()


def register_host():
    connection = bus()
    name = "org.kde.StatusNotifierHost-%d" % os.getpid()
    call(connection, "org.kde.StatusNotifierWatcher", "/StatusNotifierWatcher", "org.kde.StatusNotifierWatcher",
         "RegisterStatusNotifierHost", GLib.Variant("(s)", (name,)), None)
    print(json.dumps({"registered-host": name}))


def props(service):
    connection = bus()
    reply = call(connection, service, ITEM_PATH, "org.freedesktop.DBus.Properties", "GetAll",
                 GLib.Variant("(s)", (ITEM_IFACE,)), "(a{sv})")
    values = reply.unpack()[0]
    pixmaps = values.get("IconPixmap", [])
    values["IconPixmap"] = [{"width": w, "height": h, "bytes": len(data), "first": list(data[:8])}
                            for (w, h, data) in pixmaps]
    tip = values.get("ToolTip")
    if tip is not None:
        values["ToolTip"] = {"icon": tip[0], "pixmaps": len(tip[1]), "title": tip[2], "text": tip[3]}
    for key in ("OverlayIconPixmap", "AttentionIconPixmap"):
        if key in values:
            values[key] = len(values[key])
    # Hosts also read the properties one at a time; each must answer.
    for name in list(values):
        call(connection, service, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
             GLib.Variant("(ss)", (ITEM_IFACE, name)), "(v)")
    print(json.dumps(values))


def menu_path(connection, service):
    reply = call(connection, service, ITEM_PATH, "org.freedesktop.DBus.Properties", "Get",
                 GLib.Variant("(ss)", (ITEM_IFACE, "Menu")), "(v)")
    return reply.unpack()[0]


def menu(service):
    connection = bus()
    path = menu_path(connection, service)
    revision, layout = call(connection, service, path, MENU_IFACE, "GetLayout",
                            GLib.Variant("(iias)", (0, -1, [])), "(u(ia{sv}av))").unpack()

    def tree(node):
        ident, properties, children = node
        return {"id": ident, "properties": properties, "children": [tree(c) for c in children]}

    group = call(connection, service, path, MENU_IFACE, "GetGroupProperties",
                 GLib.Variant("(aias)", ([], [])), "(a(ia{sv}))").unpack()[0]
    about = call(connection, service, path, MENU_IFACE, "AboutToShow", GLib.Variant("(i)", (0,)), "(b)").unpack()[0]
    menu_props = call(connection, service, path, "org.freedesktop.DBus.Properties", "GetAll",
                      GLib.Variant("(s)", (MENU_IFACE,)), "(a{sv})").unpack()[0]
    # Hosts ask each item for properties that it may not set; they must be answered, not refused.
    first = layout[2][0][0] if layout[2] else 0
    unset = {name: call(connection, service, path, MENU_IFACE, "GetProperty", GLib.Variant("(is)", (first, name)),
                        "(v)").unpack()[0]
             for name in ("icon-name", "shortcut", "toggle-type", "label")}
    print(json.dumps({"path": path, "revision": revision, "layout": tree(layout), "unset": unset,
                      "group": [{"id": i, "properties": p} for (i, p) in group],
                      "aboutToShow": about, "properties": menu_props}))


def activate(service, method, x, y):
    call(bus(), service, ITEM_PATH, ITEM_IFACE, method, GLib.Variant("(ii)", (int(x), int(y))), None)
    print(json.dumps({"called": method}))


def click(service, ident, group=False):
    connection = bus()
    path = menu_path(connection, service)
    stamp = int(time.time()) & 0xFFFFFFFF
    data = GLib.Variant("i", 0)
    if group:
        errors = call(connection, service, path, MENU_IFACE, "EventGroup",
                      GLib.Variant("(a(isvu))", ([(int(ident), "clicked", data, stamp)],)), "(ai)").unpack()[0]
        print(json.dumps({"clicked": int(ident), "errors": errors}))
    else:
        call(connection, service, path, MENU_IFACE, "Event",
             GLib.Variant("(isvu)", (int(ident), "clicked", data, stamp)), None)
        print(json.dumps({"clicked": int(ident)}))


# The serial of the flood's call, far above any that the connection gives its own messages.
FLOOD_SERIAL = 0x7FFFFFF0


def flood_body(method, count, ident, event):
    """The body of a call naming IDENT COUNT times, in the bus's wire format (little-endian). It is written here
    rather than by GLib, which takes minutes to marshal a million structures."""
    ids = struct.pack("<I", 4 * count) + struct.pack("<i", ident) * count
    if method == "GetGroupProperties":
        return ids + struct.pack("<I", 0)  # no property names
    if method == "AboutToShowGroup":
        return ids
    # An event (isvu) starts at a multiple of 8: id, event name, the variant <int32 0>, timestamp.
    name = event.encode()
    element = struct.pack("<iI", ident, len(name)) + name + b"\0" + b"\x01i\0"
    element += b"\0" * (-len(element) % 4) + struct.pack("<iI", 0, 0)
    stride = element + b"\0" * (-len(element) % 8)
    events = stride * (count - 1) + element if count else b""
    return struct.pack("<I", len(events)) + b"\0" * 4 + events


# A name that nobody owns: the bus checks a call to it in full and then answers it itself.
NOBODY = "org.lanternwell.Nobody"


def flood(service, method, count, ident, event="hovered"):
    connection = bus()
    path = "/MenuBar" if service == NOBODY else menu_path(connection, service)
    count, ident = int(count), int(ident)
    # GLib makes the header (with the signature) around a small body; the big body takes its place.
    signature = {"EventGroup": "(a(isvu))", "GetGroupProperties": "(aias)", "AboutToShowGroup": "(ai)"}[method]
    small = Gio.DBusMessage.new_method_call(service, path, MENU_IFACE, method)
    small.set_body(GLib.Variant(signature, {"EventGroup": ([],), "GetGroupProperties": ([], []),
                                            "AboutToShowGroup": ([],)}[method]))
    small.set_serial(FLOOD_SERIAL)
    blob = small.to_blob(Gio.DBusCapabilityFlags.NONE)
    assert blob[:1] == b"l"
    header_end = 16 + struct.unpack_from("<I", blob, 12)[0]
    header = blob[:header_end] + b"\0" * (-header_end % 8)
    body = flood_body(method, count, ident, event)
    message = header[:4] + struct.pack("<I", len(body)) + header[8:] + body

    loop = GLib.MainLoop()
    answers = []

    def catch(conn, incoming, is_incoming, *_):
        if is_incoming and incoming.get_reply_serial() == FLOOD_SERIAL:
            answers.append((incoming, time.monotonic()))
            GLib.idle_add(loop.quit)
            return None
        return incoming

    connection.add_filter(catch)
    started = time.monotonic()
    connection.get_stream().get_output_stream().write_all(message, None)
    sent = time.monotonic()
    # The answer is awaited for long, so that a slow one is measured rather than cut short.
    GLib.timeout_add_seconds(120, loop.quit)
    if not answers:
        loop.run()
    outcome = {"seconds": (answers[0][1] if answers else time.monotonic()) - started, "sent": sent - started}
    answers = [answer for answer, _ in answers]
    if not answers:
        outcome["timeout"] = True
    elif answers[0].get_message_type() == Gio.DBusMessageType.ERROR:
        outcome["refused"] = f"{answers[0].get_error_name()}: {answers[0].get_body().unpack()[0]}"
    else:
        answer = answers[0].get_body()
        outcome["size"] = answer.get_size()
        outcome["answer"] = answer.unpack() if answer.get_size() < 4096 else None
    print(json.dumps(outcome))


def time_events(service, count):
    connection = bus()
    path = menu_path(connection, service)
    event = GLib.Variant("(a(isvu))", ([(1, "hovered", GLib.Variant("i", 0), 0)],))

    def once():
        call(connection, service, path, MENU_IFACE, "EventGroup", event, "(ai)")

    for _ in range(100):
        once()
    times = []
    for _ in range(int(count)):
        started = time.perf_counter()
        once()
        times.append((time.perf_counter() - started) * 1e6)
    times.sort()
    print(json.dumps({"mean": sum(times) / len(times), "median": times[len(times) // 2],
                      "p95": times[int(len(times) * 0.95)]}))


def main(argv):
    try:
        if argv[1] == "watch":
            watch(host="--no-host" not in argv[2:])
        elif argv[1] == "register-host":
            register_host()
        elif argv[1] == "props":
            props(argv[2])
        elif argv[1] == "menu":
            menu(argv[2])
        elif argv[1] == "call":
            activate(argv[2], argv[3], argv[4], argv[5])
        elif argv[1] == "click":
            click(argv[2], argv[3], len(argv) > 4 and argv[4] == "group")
        elif argv[1] == "flood":
            flood(*argv[2:])
        elif argv[1] == "time-events":
            time_events(argv[2], argv[3])
        else:
            raise SystemExit(__doc__)
    except GLib.Error as error:
        print(json.dumps({"error": error.message}))
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
