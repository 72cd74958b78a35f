#!/usr/bin/python3
"""Takes the pictures of docs/screenshots from the real program.

Run by scripts/screenshots.sh on a virtual X server with a D-Bus session,
with tests/support (the window's driver) on the module path:
    PYTHONPATH=tests/support dbus-run-session -- xvfb-run -a \
        -s "-screen 0 1280x1024x24 -dpi 96" \
        /usr/bin/python3 scripts/screenshots.py PELLAM PELLAM_CLI OUTPUT_DIR
The vendor name is stored with pellam-cli, as a vendor does; everything else
is typed into the window and clicked (found through the accessibility tree,
as a screen reader finds it). Each picture shows what the captions in the
README and the AppStream metadata say:
    basic.png     the Basic tab, a floating entry and a node-locked one made,
                  Node Locked ticked for the second
    advanced.png  the Advanced tab, its values saved
    optional.png  the Optional tab, its values saved
    issued.png    the Issued tab: the Basic tab's entries saved, and two more
                  customers' files made and imported with pellam-cli, one of
                  them expiring within 30 days
"""
import os
import subprocess
import sys
import tempfile
import time

# First: it says which packages to install when pyatspi is missing.
from window_driver import (TimedOut, click, environment, find, main_window, running,
                           text_of, type_into, wait_for)

import pyatspi

# One font, whatever the machine has besides: the pictures come out the same.
# fontconfig sees only DejaVu Sans (Debian's fonts-dejavu-core), so every
# family the program asks for becomes it.
FONT_DIR = "/usr/share/fonts/truetype/dejavu"
FONT_FILES = ["DejaVuSans.ttf", "DejaVuSans-Bold.ttf"]
FONTCONFIG = """<?xml version="1.0"?>
<!DOCTYPE fontconfig SYSTEM "fonts.dtd">
<fontconfig>
  <dir>{fonts}</dir>
  <cachedir>{cache}</cachedir>
</fontconfig>
"""


def picture(window_id, path):
    # Let the last repaint reach the screen, with the text cursor steady.
    time.sleep(0.5)
    subprocess.run(["import", "-window", window_id, path], check=True)
    print("screenshots: wrote " + path)


def main():
    pellam, cli, out = (os.path.abspath(arg) for arg in sys.argv[1:4])
    with tempfile.TemporaryDirectory(prefix="pellam-screenshots-") as work:
        font_dir = os.path.join(work, "fonts")
        os.mkdir(font_dir)
        for name in FONT_FILES:
            os.symlink(os.path.join(FONT_DIR, name), os.path.join(font_dir, name))
        fonts = os.path.join(work, "fonts.conf")
        with open(fonts, "w") as f:
            f.write(FONTCONFIG.format(fonts=font_dir, cache=os.path.join(work, "fontcache")))
        env = environment(work, FONTCONFIG_FILE=fonts, QT_QPA_PLATFORMTHEME="",
                          QT_STYLE_OVERRIDE="Fusion", QT_SCALE_FACTOR="1", LC_ALL="C.UTF-8")
        subprocess.run([cli, "settings", "set", "Vendor Name", "kestrel"], env=env, check=True)
        os.mkdir(os.path.join(work, "licences"))
        with running([pellam, "licences/blueharbor.lic"], env, cwd=work) as process:
            try:
                take(process, env, out, lambda *args: subprocess.run(
                    [cli] + list(args), env=env, cwd=work, check=True,
                    stdout=subprocess.DEVNULL))
            except TimedOut as error:
                sys.exit(f"screenshots: {error}")


def take(process, env, out, run_cli):
    window = main_window(process.pid)
    window_id = wait_for("the window's X id", lambda: subprocess.run(
        ["xdotool", "search", "--pid", str(process.pid), "--name", window.name],
        capture_output=True, text=True).stdout.split()[-1:])[0]
    edit = lambda name: find(window, "text", name)
    button = lambda name: find(window, "push button", name)

    click(find(window, "page tab", "Advanced"))
    # No vendor info: its VENDOR_STRING would carry the lines past the
    # licence window's width.
    type_into(edit("Version"), "2.100")
    click(find(window, "radio button", "User"))
    click(button("Save"))
    wait_for("the Advanced values saved", lambda: pyatspi.findDescendant(
        window, lambda o: o is not None and o.name.startswith("Your settings have been saved")))
    picture(window_id, os.path.join(out, "advanced.png"))

    click(find(window, "page tab", "Optional"))
    type_into(edit("TCP Port"), "27000")
    type_into(edit("Vendor Daemon Path"), "/opt/kestrel/kestreld")
    click(button("Save"))
    wait_for("the Optional values saved", lambda: pyatspi.findDescendant(
        window, lambda o: o is not None and o.name.startswith("Your settings have been saved")
        and o.getState().contains(pyatspi.STATE_SHOWING)))
    picture(window_id, os.path.join(out, "optional.png"))

    click(find(window, "page tab", "Basic"))
    license_window = edit("License window")
    type_into(edit("Feature Name"), "draw")
    type_into(edit("Expiration Date"), "31-dec-2028")
    click(find(window, "radio button", "FLoating"))
    wait_for("Number of Licenses enabled",
             lambda: edit("Number of Licenses").getState().contains(pyatspi.STATE_ENABLED))
    type_into(edit("Number of Licenses"), "10")
    type_into(edit("Server Name"), "lic1")
    type_into(find(window, "combo box", "Server Host ID"), "80a1b2c3", at_left=True)
    click(button("Make License"))
    wait_for("the floating entry", lambda: "FEATURE draw" in text_of(license_window))

    type_into(edit("Feature Name"), "render")
    click(find(window, "radio button", "Node Locked"))
    type_into(find(window, "combo box", "Node Locked Host ID"), "0a0b0c0d", at_left=True)
    click(button("Make License"))
    wait_for("the node-locked entry", lambda: "HOSTID=0a0b0c0d" in text_of(license_window))
    # The text cursor rests in the first field, as when the form is filled again.
    click(edit("Feature Name"))
    picture(window_id, os.path.join(out, "basic.png"))

    # Saving records the two entries; two more customers' files are made
    # and brought into the register on the command line.
    click(button("Save"))
    wait_for("the licence file saved",
             lambda: os.path.exists(os.path.join(env["XDG_DATA_HOME"], "..", "licences",
                                                 "blueharbor.lic")))
    run_cli("make", "--feature", "view", "--days", "20", "--type", "node-locked",
            "--hostid", "0c0d0e0f", "-o", "licences/northwind.lic")
    run_cli("make", "--feature", "draw", "--days", "365", "--type", "run-anywhere",
            "-o", "licences/orchid.lic")
    run_cli("issued", "import", "licences/northwind.lic", "licences/orchid.lic")
    tab = wait_for("the Issued tab", lambda: pyatspi.findDescendant(
        window, lambda o: o is not None and o.getRoleName() == "page tab"
        and o.name.startswith("Issued")))
    click(tab)
    table = find(window, "table", "Issued licenses")
    wait_for("the four records", lambda: table.queryTable().nRows == 4)
    picture(window_id, os.path.join(out, "issued.png"))


if __name__ == "__main__":
    main()
