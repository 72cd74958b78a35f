#!/usr/bin/env python3
"""Smoke test of the real `pellam` window on an X server.

Starts the program with a licence file named on its command line, finds its
controls through the accessibility tree (by role and caption, as a screen
reader would), then types and clicks with xdotool like a user: one Floating
entry (its type ticked through the accessibility interface), one Demo entry,
one Floating entry made with the keyboard alone, Save, Quit. Checks the saved
file's bytes and that the process ends cleanly.

Run it under an X server and a D-Bus session, with tests/support (the
window's driver) on the module path, e.g.
    PYTHONPATH=tests/support dbus-run-session -- xvfb-run -a \
        /usr/bin/python3 tests/app/window_smoke_test.py PELLAM
"""
import os
import sys
import tempfile

# First: it says which packages to install when pyatspi is missing.
from window_driver import (TIMEOUT, click, environment, find, main_window, running, text_of,
                           type_into, wait_for, xdotool)

import pyatspi


def do_action(control, name):
    """Runs a control's accessibility action, as a screen reader does."""
    action = control.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    for i, found in enumerate(names):
        if found.lower() == name:
            action.doAction(i)
            return
    raise AssertionError("%s offers no %r action, only %r" % (control.name, name, names))


def keys(*names):
    xdotool("key", "--clearmodifiers", *names)


def wait_state(control, state, what):
    wait_for(what, lambda: control.getState().contains(state))


def main():
    with tempfile.TemporaryDirectory(prefix="pellam-smoke-") as workdir:
        run(sys.argv[1], workdir)
    print("window smoke test passed")


def run(pellam, workdir):
    target = os.path.join(workdir, "smoke.lic")
    with running([pellam, target], environment(workdir)) as process:
        window = main_window(process.pid)
        assert window.name == "Evaluation License Generator", window.name

        edit = lambda name: find(window, "text", name)
        button = lambda name: find(window, "push button", name)
        license_window = edit("License window")
        wait_for("the file of the command line in License File",
                 lambda: text_of(edit("License File")) == target)

        # A Floating entry, permanent, its type ticked through the
        # accessibility interface: the form must follow as for a click.
        type_into(edit("Feature Name"), "smoke")
        click(find(window, "check box", "Permanent"))
        do_action(find(window, "radio button", "FLoating"), "toggle")
        wait_for("Number of Licenses enabled",
                 lambda: edit("Number of Licenses").getState().contains(pyatspi.STATE_ENABLED))
        type_into(edit("Number of Licenses"), "3")
        type_into(edit("Server Name"), "srv")
        type_into(find(window, "combo box", "Server Host ID"), "hh11", at_left=True)
        click(button("Make License"))
        floating = "SERVER srv hh11 \nDAEMON unknown \nFEATURE smoke unknown 1.000 1-jan-0 3 0  \n"
        wait_for("the Floating entry", lambda: text_of(license_window) == floating)
        # The checker's word on it, as a screen reader reads it from the
        # findings line.
        findings = find(window, "label", "Findings")
        wait_for("the entry's findings", lambda: "line 2: warning: the daemon path is empty"
                 in findings.description)

        # A Demo entry with an expiration date.
        type_into(edit("Feature Name"), "demo")
        click(find(window, "check box", "Permanent"))
        type_into(edit("Expiration Date"), "31-dec-2030")
        click(find(window, "radio button", "Demo"))
        click(button("Make License"))
        demo = "FEATURE demo unknown 1.000 31-dec-2030 0 0 HOSTID=DEMO \n"
        wait_for("the Demo entry", lambda: text_of(license_window) == floating + demo)

        # A Floating entry from the keyboard alone: the feature by its
        # shortcut letter, Tab to the ticked type and the arrow key to the
        # next one, "Make License" by its shortcut letter.
        keys("alt+f")
        wait_state(edit("Feature Name"), pyatspi.STATE_FOCUSED, "Feature Name focused")
        keys("ctrl+a", "BackSpace")
        xdotool("type", "--delay", "5", "keys")
        keys("Tab", "Tab", "Tab")
        wait_state(find(window, "radio button", "Demo"), pyatspi.STATE_FOCUSED,
                   "the ticked type focused")
        keys("Left")
        wait_state(find(window, "radio button", "FLoating"), pyatspi.STATE_CHECKED,
                   "FLoating ticked")
        keys("alt+m")
        by_keys = "FEATURE keys unknown 1.000 31-dec-2030 3 0  \n"
        wait_for("the keyboard's entry",
                 lambda: text_of(license_window) == floating + demo + by_keys)

        click(button("Save"))
        expected = (floating + demo + by_keys).replace("\n", "\r\n").encode()
        wait_for("the saved file", lambda: os.path.exists(target)
                 and open(target, "rb").read() == expected)

        # Saved, so "Quit" closes at once and the process ends.
        click(button("Quit"))
        code = process.wait(timeout=TIMEOUT)
        assert code == 0, "pellam ended with %d" % code


if __name__ == "__main__":
    main()
