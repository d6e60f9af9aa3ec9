#!/usr/bin/python3
"""A small screen-reader client over AT-SPI, for the real-desktop tests.

    client.py tree APP             the application's tree: role, name, states,
                                   actions and place on the screen, one line each
    client.py press APP NAME       finds the object named NAME and calls its Press
    client.py at APP X Y           the object at a screen point
    client.py listen APP EVENT...  listens to the application's events; prints
                                   "listening" once registered, then each event
                                   as "TYPE DETAIL1 'SOURCE NAME'", and ends when
                                   every EVENT (a line of that form) has come

APP is the application's name as AT-SPI knows it. Waits up to 20 seconds
for the application and the object to appear; exit status 1 when they do not.
"""
import sys
import time
import warnings

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi, GLib  # noqa: E402

# Debian's libatspi marks the names of its action calls old; they are the ones it has.
warnings.filterwarnings("ignore", category=DeprecationWarning)

PATIENCE = 20.0


def find_app(name):
    deadline = time.monotonic() + PATIENCE
    while time.monotonic() < deadline:
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_name() == name:
                return app
        time.sleep(0.2)
    return None


def states(obj):
    names = []
    s = obj.get_state_set()
    for st in (Atspi.StateType.ENABLED, Atspi.StateType.SENSITIVE, Atspi.StateType.FOCUSABLE,
               Atspi.StateType.FOCUSED, Atspi.StateType.SHOWING, Atspi.StateType.VISIBLE,
               Atspi.StateType.PRESSED, Atspi.StateType.ARMED):
        if s.contains(st):
            names.append(st.value_nick)
    return ",".join(names)


def has(obj, interface):
    return interface in obj.get_interfaces()


def action_names(obj):
    if not has(obj, "Action"):
        return []
    return [obj.get_action_name(i) for i in range(obj.get_n_actions())]


def actions(obj):
    return ",".join(action_names(obj))


def extents(obj):
    if not has(obj, "Component"):
        return ""
    e = obj.get_extents(Atspi.CoordType.SCREEN)
    return "%d,%d %dx%d" % (e.x, e.y, e.width, e.height)


def line(obj):
    return "%s '%s' [%s] {%s} @%s" % (obj.get_role_name(), obj.get_name(), states(obj), actions(obj), extents(obj))


def walk(obj, depth, out):
    out.append("  " * depth + line(obj))
    desc = obj.get_description()
    if desc:
        out.append("  " * depth + "  description: " + desc.replace("\n", "\\n"))
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            walk(child, depth + 1, out)


def find(obj, name):
    if obj.get_name() == name and obj.get_role() != Atspi.Role.APPLICATION:
        return obj
    for i in range(obj.get_child_count()):
        child = obj.get_child_at_index(i)
        if child is not None:
            hit = find(child, name)
            if hit is not None:
                return hit
    return None


def main(argv):
    if len(argv) < 3:
        print(__doc__, file=sys.stderr)
        return 2
    app = find_app(argv[2])
    if app is None:
        print("no application named %s" % argv[2], file=sys.stderr)
        return 1
    if argv[1] == "tree":
        out = []
        walk(app, 0, out)
        print("\n".join(out))
        return 0
    if argv[1] == "press" and len(argv) == 4:
        deadline = time.monotonic() + PATIENCE
        obj = None
        while obj is None and time.monotonic() < deadline:
            obj = find(app, argv[3])
            if obj is None:
                time.sleep(0.2)
        if obj is None:
            print("no object named %s" % argv[3], file=sys.stderr)
            return 1
        print(line(obj))
        names = action_names(obj)
        if "Press" not in names:
            print("no Press action", file=sys.stderr)
            return 1
        obj.do_action(names.index("Press"))
        print("pressed")
        return 0
    if argv[1] == "at" and len(argv) == 5:
        x, y = int(argv[3]), int(argv[4])
        # The application has no place of its own: its window that holds the point.
        obj = None
        for i in range(app.get_child_count()):
            w = app.get_child_at_index(i)
            if w is not None and has(w, "Component") and w.contains(x, y, Atspi.CoordType.SCREEN):
                obj = w
        if obj is None:
            print("no window at %d,%d" % (x, y), file=sys.stderr)
            return 1
        while True:
            hit = obj.get_accessible_at_point(x, y, Atspi.CoordType.SCREEN) if has(obj, "Component") else None
            if hit is None or hit == obj:
                break
            obj = hit
        print(line(obj))
        return 0
    if argv[1] == "listen" and len(argv) >= 4:
        return listen(argv[2], argv[3:])
    print(__doc__, file=sys.stderr)
    return 2


def listen(app_name, wanted):
    seen = []

    def heard(event):
        try:
            if event.source.get_application().get_name() != app_name:
                return
            heard_line = "%s %d '%s'" % (event.type, event.detail1, event.source.get_name())
        except GLib.Error:
            return  # the source went meanwhile
        print(heard_line, flush=True)
        seen.append(heard_line)
        if all(w in seen for w in wanted):
            Atspi.event_quit()

    listener = Atspi.EventListener.new(heard)
    # Registered by kind ("object:state-changed"): the application sends only
    # the kinds some listener asked the registry for.
    for kind in sorted({":".join(w.split(" ")[0].split(":")[:2]) for w in wanted}):
        if not listener.register(kind):
            print("cannot listen to %s" % kind, file=sys.stderr)
            return 1
    print("listening", flush=True)
    GLib.timeout_add(int(PATIENCE * 1000), Atspi.event_quit)
    Atspi.event_main()
    missing = [w for w in wanted if w not in seen]
    for w in missing:
        print("not heard: " + w, file=sys.stderr)
    return 1 if missing else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
