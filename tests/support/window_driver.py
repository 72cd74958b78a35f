"""Drives the real `pellam` window as a user does, on an X server with a
D-Bus session (under `dbus-run-session -- xvfb-run -a`): finds its controls
through the accessibility tree, by role and caption, as a screen reader finds
them, and types and clicks with xdotool.

The window's smoke test (tests/app) and scripts/screenshots.py import it, run
with this folder on PYTHONPATH.
"""
import contextlib
import os
import subprocess
import sys
import time

try:
    import pyatspi
except ImportError:
    sys.exit("the window driver needs the Debian packages python3-pyatspi and at-spi2-core")

TIMEOUT = 20.0


class TimedOut(Exception):
    """What was waited for did not come within TIMEOUT."""


def environment(workdir, **more):
    """The program's environment: the X server, the accessibility bridge on,
    its settings and register in `workdir` (never the user's), and `more`."""
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1",
               XDG_CONFIG_HOME=os.path.join(workdir, "config"),
               XDG_DATA_HOME=os.path.join(workdir, "data"), **more)
    env.pop("PELLAM_REGISTER", None)
    return env


@contextlib.contextmanager
def running(command, env, cwd=None):
    """Starts the program; gives its process, and kills it on the way out
    if it still runs."""
    process = subprocess.Popen(command, env=env, cwd=cwd)
    try:
        yield process
    finally:
        if process.poll() is None:
            process.kill()
            process.wait()


def wait_for(what, probe):
    """The first true result of `probe`, tried until TIMEOUT has passed."""
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    raise TimedOut("timed out waiting for " + what)


def main_window(pid):
    """The main window of the process `pid`, once the accessibility tree
    shows it."""
    def probe():
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid and app.childCount > 0:
                    return app
            except Exception:
                pass
        return None
    app = wait_for("the window in the accessibility tree", probe)
    return wait_for("the main window", lambda: app.getChildAtIndex(0))


def find(root, role, name):
    """The control of that role and caption on the page being shown (two
    pages have a "Save")."""
    return wait_for("%s %r" % (role, name), lambda: pyatspi.findDescendant(
        root, lambda o: o is not None and o.getRoleName() == role and o.name == name
        and o.getState().contains(pyatspi.STATE_SHOWING)))


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def click(control, at_left=False):
    """Clicks the middle of `control`, or near its left edge (inside the
    editable part of a combo box)."""
    box = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = box.x + (min(8, box.width // 2) if at_left else box.width // 2)
    xdotool("mousemove", "--sync", x, box.y + box.height // 2)
    xdotool("click", "1")


def type_into(control, text, at_left=False):
    """Clicks into `control`, empties it and types `text`."""
    click(control, at_left)
    wait_for("the focus in " + control.name,
             lambda: control.getState().contains(pyatspi.STATE_FOCUSED)
             or any(control.getChildAtIndex(i).getState().contains(pyatspi.STATE_FOCUSED)
                    for i in range(control.childCount)))
    xdotool("key", "--clearmodifiers", "ctrl+a", "BackSpace")
    if text:
        xdotool("type", "--delay", "5", text)


def text_of(control):
    text = control.queryText()
    return text.getText(0, text.characterCount)
