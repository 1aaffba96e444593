#!/usr/bin/env python3
"""Fails on an #include that crosses the layers of src/ the wrong way.

The layers, from the bottom up: base; web; config; the platform interfaces (src/platform/*.hpp); the portable host
(host/, its sign-in logic in host/signin/); the shell. The Linux backend (platform/linux/<room>/) implements the
interfaces on host, config, web and base, and never sees the shell; each of its rooms uses only the rooms it links.
Toolkit and system-library headers belong to the Linux backend alone.

Usage: check_layers.py <source folder>   (the folder that holds base/, web/, ...)
"""
import pathlib
import re
import sys

# What each part of src/ may include, by the first folders of the included path.
PORTABLE = {
    "base": {"base"},
    "web": {"base", "web"},
    "config": {"base", "web", "config", "lanternwell"},
    "platform": {"base", "web", "platform"},
    "host/signin": {"base", "web", "platform", "host/signin"},
    "host": {"base", "web", "config", "platform", "host"},
    "shell": {"base", "web", "config", "platform", "host", "shell", "lanternwell"},
}
LINUX_COMMON = {"base", "web", "config", "platform", "host", "platform/linux/common", "lanternwell"}
# The rooms of the Linux backend and the other rooms each one links.
LINUX_ROOMS = {
    "common": set(),
    "audio": set(),
    "tray": {"common"},
    "notification": {"common"},
    "instance": {"common"},
    "signin": {"common"},
    "window": {"common", "tray", "audio"},
}
# Headers of the toolkit and the system libraries under it, which only the Linux backend may include.
SYSTEM = re.compile(r"^(gtk|gdk|gdk-pixbuf|glib|gio|gobject|webkit2|jsc|libsoup|alsa|sndfile|dbus)\b")
INCLUDE = re.compile(r'^\s*#\s*include\s*([<"])([^>"]+)[>"]', re.M)


def part_of(relative: pathlib.PurePosixPath) -> str:
    parts = relative.parts
    if parts[:2] == ("platform", "linux"):
        return "platform/linux/" + parts[2] if len(parts) > 3 else "platform/linux"
    if parts[:2] == ("host", "signin") and len(parts) > 2:
        return "host/signin"
    return parts[0] if len(parts) > 1 else ""


def allowed(part: str, included: str) -> bool:
    if part.startswith("platform/linux/"):
        room = part.split("/")[2]
        rooms = {"platform/linux/" + other for other in LINUX_ROOMS.get(room, set()) | {room}}
        prefixes = LINUX_COMMON | rooms
    elif part in PORTABLE:
        prefixes = PORTABLE[part]
    else:
        return True  # the process entry
    return any(under(included, prefix) for prefix in prefixes)


def under(included: str, prefix: str) -> bool:
    # "platform" names the interfaces only, the headers directly in that folder, not the backends below it.
    if prefix == "platform":
        return included.startswith("platform/") and included.count("/") == 1
    return included.startswith(prefix + "/")


def main() -> int:
    root = pathlib.Path(sys.argv[1] if len(sys.argv) > 1 else "src")
    faults = []
    for path in sorted(root.rglob("*")):
        if path.suffix not in {".cpp", ".hpp", ".h", ".c"}:
            continue
        relative = pathlib.PurePosixPath(path.relative_to(root).as_posix())
        part = part_of(relative)
        for match in INCLUDE.finditer(path.read_text(encoding="utf-8")):
            kind, included = match.groups()
            if kind == '"' and not allowed(part, included):
                faults.append(f"{relative}: includes {included}, which {part} must not see")
            elif kind == "<" and SYSTEM.match(included) and not part.startswith("platform/linux"):
                faults.append(f"{relative}: includes <{included}>, a toolkit header outside the Linux backend")
    for fault in faults:
        print(fault)
    if faults:
        print(f"{len(faults)} include(s) cross the layers")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
