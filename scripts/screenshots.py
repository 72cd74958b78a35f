#!/usr/bin/python3
"""Takes the pictures of docs/screenshots from the real program.

Run by scripts/screenshots.sh on a virtual X server with a D-Bus session:
    screenshots.py PELLAM PELLAM_CLI OUTPUT_DIR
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

import pyatspi

TIMEOUT = 20.0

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


def wait_for(what, probe):
    deadline = time.monotonic() + TIMEOUT
    while time.monotonic() < deadline:
        result = probe()
        if result:
            return result
        time.sleep(0.05)
    raise SystemExit("screenshots: timed out waiting for " + what)


def find_app(pid):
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
    return wait_for("the window in the accessibility tree", probe)


def find(root, role, name):
    """The control of that role and caption on the tab being shown."""
    return wait_for("%s %r" % (role, name), lambda: pyatspi.findDescendant(
        root, lambda o: o is not None and o.getRoleName() == role and o.name == name
        and o.getState().contains(pyatspi.STATE_SHOWING)))


def xdotool(*args):
    subprocess.run(["xdotool"] + [str(a) for a in args], check=True)


def click(control, at_left=False):
    box = control.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    x = box.x + (min(8, box.width // 2) if at_left else box.width // 2)
    xdotool("mousemove", "--sync", x, box.y + box.height // 2)
    xdotool("click", "1")


def type_into(control, text, at_left=False):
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
        env = dict(os.environ, XDG_CONFIG_HOME=os.path.join(work, "config"),
                   FONTCONFIG_FILE=fonts, QT_QPA_PLATFORM="xcb", QT_QPA_PLATFORMTHEME="",
                   QT_STYLE_OVERRIDE="Fusion", QT_SCALE_FACTOR="1",
                   QT_LINUX_ACCESSIBILITY_ALWAYS_ON="1", LC_ALL="C.UTF-8",
                   XDG_DATA_HOME=os.path.join(work, "data"))
        env.pop("PELLAM_REGISTER", None)
        subprocess.run([cli, "settings", "set", "Vendor Name", "kestrel"], env=env, check=True)
        os.mkdir(os.path.join(work, "licences"))
        process = subprocess.Popen([pellam, "licences/blueharbor.lic"], env=env, cwd=work)
        try:
            take(process, env, out, lambda *args: subprocess.run(
                [cli] + list(args), env=env, cwd=work, check=True, stdout=subprocess.DEVNULL))
        finally:
            process.kill()
            process.wait()


def take(process, env, out, run_cli):
    app = find_app(process.pid)
    window = wait_for("the main window", lambda: app.getChildAtIndex(0))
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
