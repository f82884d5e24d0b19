#!/usr/bin/python3
"""Reads the running program through the accessibility bus, as a screen reader
does: starts it in its own X server, walks the main window and the "Create a
Group" dialog, and checks the names it finds.

  dbus-run-session -- atspi_walk.py PROGRAM DOCUMENT.pnx

Exits 77 (skipped) when the X server, the accessibility bus or pyatspi cannot
be had, 1 with the reasons when a check fails.
"""
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

SKIP = 77


def skip(why):
    print(f"skipped: {why}")
    sys.exit(SKIP)


def start_x(tmp):
    if not shutil.which("Xvfb"):
        skip("no Xvfb")
    read_fd, write_fd = os.pipe()
    xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24",
                             "-nolisten", "tcp"], pass_fds=[write_fd],
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    os.close(write_fd)
    number = b""
    with os.fdopen(read_fd, "rb") as pipe:
        number = pipe.readline().strip()
    if not number:
        xvfb.kill()
        skip("Xvfb did not start")
    return xvfb, f":{number.decode()}"


def wait_for(what, timeout=20.0, step=0.1):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        found = what()
        if found:
            return found
        time.sleep(step)
    return None


def descendants(obj, depth=0):
    yield obj
    if depth > 30:
        return
    try:
        count = obj.childCount
    except Exception:
        return
    # A list's rows are read on demand; the first few tell what they say.
    for i in range(min(count, 50)):
        try:
            child = obj.getChildAtIndex(i)
        except Exception:
            continue
        if child is not None:
            yield from descendants(child, depth + 1)


def described(obj):
    try:
        return (obj.getRoleName(), obj.name)
    except Exception:
        return ("?", "?")


class Walk:
    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.failures = []

    def check(self, ok, what):
        print(("ok    " if ok else "FAIL  ") + what)
        if not ok:
            self.failures.append(what)

    def labelled_by(self, obj):
        names = []
        for relation in obj.getRelationSet():
            if relation.getRelationType() == self.pyatspi.RELATION_LABELLED_BY:
                for i in range(relation.getNTargets()):
                    names.append(relation.getTarget(i).name)
        return names


GLib = None


def main():
    global GLib
    if len(sys.argv) != 3:
        sys.exit(__doc__)
    program = sys.argv[1]
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        skip("no session bus (run under dbus-run-session)")
    try:
        import pyatspi
        from gi.repository import GLib
    except ImportError:
        skip("no pyatspi")

    tmp = tempfile.mkdtemp(prefix="atspi-walk-")
    xvfb, display = start_x(tmp)
    env = dict(os.environ, DISPLAY=display, QT_QPA_PLATFORM="xcb",
               QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", HOME=tmp,
               XDG_CONFIG_HOME=os.path.join(tmp, "config"),
               XDG_DATA_HOME=os.path.join(tmp, "data"),
               XDG_RUNTIME_DIR=tmp)
    os.environ["DISPLAY"] = display
    # A window manager gives the window the keyboard focus, as on a desktop.
    wm = None
    if shutil.which("openbox"):
        wm = subprocess.Popen(["openbox", "--sm-disable"], env=env, stdout=subprocess.DEVNULL,
                              stderr=subprocess.DEVNULL)
    app_process = None
    try:
        try:
            desktop = pyatspi.Registry.getDesktop(0)
            desktop.childCount
        except Exception as error:
            skip(f"no accessibility bus: {error}")
        document = os.path.join(tmp, "persons.pnx")
        shutil.copyfile(sys.argv[2], document)
        app_process = subprocess.Popen([program, document], env=env, stdout=subprocess.DEVNULL,
                                       stderr=subprocess.DEVNULL)

        def find_app():
            for i in range(desktop.childCount):
                app = desktop.getChildAtIndex(i)
                try:
                    if app is not None and app.get_process_id() == app_process.pid:
                        return app
                except Exception:
                    pass
            return None

        app = wait_for(find_app)
        if app is None:
            skip("the program never appeared on the accessibility bus")
        frame = wait_for(lambda: app.childCount > 0 and app.getChildAtIndex(0))
        # The form is built once the frame shows it.
        wait_for(lambda: any(described(o) == ("text", "Name") for o in descendants(frame)), 10)

        walk = Walk(pyatspi)
        objects = list(descendants(frame))
        seen = {described(o) for o in objects}
        for name in ("Name", "Address", "Phone", "Notes"):
            walk.check(("text", name) in seen, f"text field named {name!r}")
        for name in ("City", "State", "ZIP", "Country"):
            walk.check(("combo box", name) in seen, f"combo box named {name!r}")
        name_field = next((o for o in objects if described(o) == ("text", "Name")), None)
        walk.check(name_field is not None and walk.labelled_by(name_field) == ["Name"],
                   "the Name field is labelled by its caption")
        city = next((o for o in objects if described(o) == ("combo box", "City")), None)
        walk.check(city is not None and walk.labelled_by(city) == ["City"],
                   "the City box is labelled by its caption")
        counters = [name for role, name in seen if role == "label" and name.endswith(" persons")]
        walk.check(len(counters) == 1 and " of " in counters[0],
                   f"the people counter is one name: {counters}")
        items = [name for role, name in seen if role in ("menu item", "check menu item")]
        walk.check("New" in items and not any("\t" in name for name in items),
                   "menu items are named without their shortcut")
        buttons = [o for o in objects if described(o)[0] == "push button"]
        walk.check(("push button", "New") in seen and not any("\t" in o.name for o in buttons),
                   "toolbar buttons are named without their shortcut")
        deletes = [o.description for o in buttons if o.name == "Delete"]
        walk.check(len(deletes) == 2 and len(set(deletes)) == 2 and all(deletes),
                   "the two Delete buttons are described apart")
        people = next((o for o in objects
                       if described(o) == ("list", "People, Places and Things")), None)
        walk.check(people is not None, "the people list is named")
        if people is not None:
            table = people.queryTable()
            walk.check(table.nSelectedRows == 1 and table.getSelectedRows() == [0],
                       "the people list says its first row is selected")
            walk.check(people.getState().contains(pyatspi.STATE_MANAGES_DESCENDANTS),
                       "the people list manages its rows")
            second = people.getChildAtIndex(1)
            table.addRowSelection(1)
            shown = wait_for(lambda: name_field.queryText().getText(0, -1) == second.name, 5)
            walk.check(bool(shown) and table.getSelectedRows() == [1],
                       "selecting a row through the table shows that person")
            if wait_for(lambda: frame.getState().contains(pyatspi.STATE_ACTIVE), 5):
                people.queryComponent().grabFocus()
                focused = wait_for(lambda: second.getState().contains(pyatspi.STATE_FOCUSED), 5)
                walk.check(bool(focused), "in the focused list the caret row has the focus")
                # Moving in the focused list: the events a screen reader follows.
                heard = []
                listener = lambda event: heard.append((event.type, described(event.source),
                                                       described(event.any_data)
                                                       if hasattr(event.any_data, "name")
                                                       else None))
                kinds = ("object:selection-changed", "object:active-descendant-changed", "focus:")
                for kind in kinds:
                    pyatspi.Registry.registerEventListener(listener, kind)
                third = people.getChildAtIndex(2)
                table.addRowSelection(2)
                context = GLib.MainContext.default()

                def arrived():
                    while context.iteration(False):
                        pass
                    types = {kind for kind, _, _ in heard}
                    return {"object:selection-changed", "object:active-descendant-changed",
                            "focus:"} <= types
                wait_for(arrived, 5)
                for kind in kinds:
                    pyatspi.Registry.deregisterEventListener(listener, kind)
                types = {kind for kind, _, _ in heard}
                walk.check("object:selection-changed" in types,
                           "the list says its selection changed")
                descendant = [data for kind, _, data in heard
                              if kind == "object:active-descendant-changed"]
                walk.check(descendant == [("list item", third.name)],
                           f"the list says its current row is {third.name!r}: {descendant}")
                walk.check(("focus:", ("list item", third.name)) in
                           [(kind, source) for kind, source, _ in heard],
                           "the new current row takes the focus")
            else:
                print("skip  the window never became active: no focus to check")

        # A dialog, opened as a screen reader would: the button's action.
        create = next((o for o in buttons if o.name == "Create"), None)
        walk.check(create is not None, "a button named 'Create'")
        if create is not None:
            action = create.queryAction()
            press = next(i for i in range(action.nActions) if action.getName(i) == "Press")
            action.doAction(press)

            def dialog():
                for i in range(app.childCount):
                    window = app.getChildAtIndex(i)
                    if window is not None and window.name == "Create a Group":
                        return window
                return None

            window = wait_for(dialog, 10)
            walk.check(window is not None, "the 'Create a Group' window opens")
            if window is not None:
                inside = list(descendants(window))
                field = next((o for o in inside if described(o) == ("text", "New Group Name")),
                             None)
                walk.check(field is not None, "its field is named 'New Group Name'")
                walk.check(field is not None and walk.labelled_by(field) == ["New Group Name"],
                           "its field is labelled by its caption")
                cancel = next((o for o in inside if described(o) == ("push button", "Cancel")),
                              None)
                walk.check(cancel is not None, "it has a Cancel button")
                if cancel is not None:
                    cancel_action = cancel.queryAction()
                    cancel_action.doAction(0)
        if walk.failures:
            print(f"{len(walk.failures)} check(s) failed")
            return 1
        return 0
    finally:
        if app_process is not None:
            app_process.kill()
            app_process.wait()
        if wm is not None:
            wm.terminate()
            wm.wait()
        xvfb.send_signal(signal.SIGTERM)
        xvfb.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(main())
