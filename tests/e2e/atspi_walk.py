#!/usr/bin/python3
"""Walks an installer's windows to the finish page by AT-SPI actions alone, as a screen
reader's user would, checking on each page what a screen reader would speak.

    atspi_walk.py APPLICATION-NAME

Needs the desktop's accessibility bus (at-spi-bus-launcher) in the session bus of its
environment. Prints what each window says; exits 1 at the first window that does not say
what it should or cannot be operated."""
import sys
import time

import pyatspi

TIMEOUT = 20


def spoken(node, out):
    """The showing nodes from node down, as "role: name" lines."""
    try:
        if not node.getState().contains(pyatspi.STATE_SHOWING):
            return
        line = "%s: %s" % (node.getRoleName(), node.name)
        if node.getState().contains(pyatspi.STATE_IS_DEFAULT):
            line += " (default)"
        # The panes inside a scrolling text, and its scroll bar when the text is long,
        # are no part of what a page must say.
        if line not in ("filler: ", "scroll bar: "):
            out.append(line)
        for child in node:
            spoken(child, out)
    except Exception:  # a node that went away while it was read
        pass


def find_app(name):
    end = time.time() + TIMEOUT
    while time.time() < end:
        for app in pyatspi.Registry.getDesktop(0):
            if app is not None and app.name == name:
                return app
        time.sleep(0.1)
    return None


def wait_for(app, first_line):
    """The lines of the showing window whose first line is first_line, once it shows."""
    end = time.time() + TIMEOUT
    while time.time() < end:
        for window in app:
            lines = []
            spoken(window, lines)
            if lines and lines[0] == first_line:
                return window, lines
        time.sleep(0.1)
    return None, None


def press(window, name):
    """Does the Press action of the showing push button called name."""
    def find(node):
        try:
            if node.getRoleName() == "push button" and node.name == name and \
                    node.getState().contains(pyatspi.STATE_SHOWING):
                return node
            for child in node:
                found = find(child)
                if found is not None:
                    return found
        except Exception:
            pass
        return None
    button = find(window)
    if button is None:
        return False
    action = button.queryAction()
    for i in range(action.nActions):
        if action.getName(i) == "Press":
            return action.doAction(i)
    return False


# The space line of the page before the installation: its figures are the machine's.
SPACE_LINE = "label: This installation needs "


def page(name, heading, text=True, continue_title="Continue", space=False):
    lines = ["frame: %s \u2014 %s" % (name, heading), "heading: " + heading,
             "push button: %s (default)" % continue_title, "push button: Go Back"]
    if text:
        lines.append("text: " + heading)
    if space:
        lines.append(SPACE_LINE)
    return lines


def says(said, lines):
    """Whether a window said the lines expected, the space line by its beginning."""
    return said is not None and len(said) == len(lines) and all(
        got.startswith(want) if want == SPACE_LINE else got == want
        for got, want in zip(said, lines))


def main():
    name = sys.argv[1]
    app = find_app(name)
    if app is None:
        print("FAIL: no application called %s on the accessibility bus" % name)
        return 1
    # Each step: the window's first line, all it must say, and the button to press.
    steps = [
        (["frame: " + name, "image: " + name, "push button: Quit",
          "push button: Continue (default)"], "Continue"),
        (page(name, "Read Me"), "Continue"),
        (page(name, "Software License Agreement"), "Continue"),
        (None, "Agree"),  # the license sheet, checked below
        (page(name, "The installer is ready to install the software.", text=False), "Continue"),
        (page(name, "Click Continue to begin the installation.", text=False, space=True),
         "Continue"),
    ]
    for lines, button in steps:
        if lines is None:
            first = "dialog: %s \u2014 Software License Agreement" % name
            window, said = wait_for(app, first)
            if said is None or "push button: Agree (default)" not in said or \
                    not any(line.startswith("label: ") for line in said):
                print("FAIL: the license sheet said %s" % said)
                return 1
        else:
            window, said = wait_for(app, lines[0])
            if not says(said, lines):
                print("FAIL: %s said %s" % (lines[0], said))
                return 1
        print("; ".join(said))
        if not press(window, button):
            print("FAIL: %s cannot be pressed in %s" % (button, said[0]))
            return 1
    finish = "frame: %s \u2014 Installation Complete" % name
    window, said = wait_for(app, finish)
    if said is None or "heading: Installation Complete" not in said or \
            "push button: Close (default)" not in said or \
            not any(line.startswith("progress bar: ") for line in said):
        print("FAIL: the finish page said %s" % said)
        return 1
    print("; ".join(said))
    if not press(window, "Close"):
        print("FAIL: Close cannot be pressed on the finish page")
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main())
