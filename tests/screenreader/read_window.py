#!/usr/bin/python3
"""The program's real window as a screen reader reads it, over AT-SPI.

Run inside tests/support/with_accessibility.sh (its own X server and session bus):
    read_window.py KORVELIN MAKE_WORLD

On a seeded world it starts the program, says a screen reader is running, and reads the
window's accessibility tree until it holds the window's title, the page's language, the
sidebar's nine sections and the overview's heading. Then it presses «Скрыть цифры» as a
screen reader would (the button's action) and reads the tree again: no figure may be left
in any name or text, and the figures read before stand as «скрыто».
"""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import time

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

SECTIONS = [
    "Обзор", "Лента", "Аналитика", "Распределение", "Инвестиции",
    "Налоги", "Выписки", "Полнота данных", "Справочник",
]
# A figure as private mode hides it: a digit before a currency sign or a percent.
FIGURE = re.compile(r"\d[\s\u00a0\u202f]*[₽%$€¥£₸]")
HIDDEN = "скрыто"
# Only guards a hang: a loaded machine takes its time to start a web view.
DEADLINE_S = 300
# Bounds a walk, so that a tree gone wrong cannot hold the test.
MOST_NODES = 50_000


def screen_reader_running():
    """Says on the session bus what a screen reader says when it starts; the call also
    starts the accessibility bus (at-spi-bus-launcher)."""
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    bus.call_sync(
        "org.a11y.Bus", "/org/a11y/bus", "org.freedesktop.DBus.Properties", "Set",
        GLib.Variant("(ssv)", ("org.a11y.Status", "ScreenReaderEnabled", GLib.Variant("b", True))),
        None, Gio.DBusCallFlags.NONE, -1, None)


class Node:
    def __init__(self, acc, role, name, text, depth):
        self.acc, self.role, self.name, self.text, self.depth = acc, role, name, text, depth


def read_tree(root):
    """Every node under `root`, in order, with its role, name and text."""
    nodes = []
    stack = [(root, 0)]
    while stack and len(nodes) < MOST_NODES:
        acc, depth = stack.pop()
        try:
            role = acc.getRoleName()
            name = acc.name or ""
            text = ""
            try:
                t = acc.queryText()
                text = t.getText(0, t.characterCount)
            except NotImplementedError:
                pass
            children = [acc.getChildAtIndex(i) for i in range(acc.childCount)]
        except GLib.Error:
            # A node gone while it was read: the page redrew; the next read sees it anew.
            continue
        nodes.append(Node(acc, role, name, text, depth))
        stack.extend((c, depth + 1) for c in reversed(children) if c is not None)
    return nodes


def program_tree(pid):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        try:
            if app is not None and app.get_process_id() == pid:
                return app
        except GLib.Error:
            continue
    return None


def wait_for(what, check, program):
    """Reads until `check` holds (it returns a value other than None), the program ends,
    or the deadline passes."""
    end = time.monotonic() + DEADLINE_S
    last = None
    while time.monotonic() < end:
        if program.poll() is not None:
            sys.exit(f"программа завершилась ({program.returncode}), пока ждали: {what}")
        app = program_tree(program.pid)
        if app is not None:
            nodes = read_tree(app)
            last = nodes
            found = check(nodes)
            if found is not None:
                return found
        time.sleep(0.2)
    said = "\n".join(f"{'  ' * n.depth}{n.role}: {n.name!r} {n.text!r}" for n in (last or [])[:400])
    sys.exit(f"не дождались: {what}\nпоследнее прочитанное дерево:\n{said}")


def said(n):
    return [s for s in (n.name, n.text) if s]


def first_read(nodes):
    frames = [n for n in nodes if n.role == "frame"]
    names = {n.name for n in nodes}
    heading = next((n for n in nodes if n.role == "heading" and "Обзор" in said(n)), None)
    if not frames or heading is None or not all(s in names for s in SECTIONS):
        return None
    return frames[0], heading, nodes


def language(acc):
    """The language a screen reader speaks the node's text in."""
    try:
        return acc.get_object_locale()
    except GLib.Error:
        return ""


def figures(nodes):
    return [f"{n.role}: {s!r}" for n in nodes for s in said(n) if FIGURE.search(s)]


def main():
    program_path, make_world = sys.argv[1], sys.argv[2]
    data = tempfile.mkdtemp(prefix="korvelin-reader-world-")
    program = None
    try:
        subprocess.run([make_world, "small", data], check=True, stdout=subprocess.DEVNULL)
        screen_reader_running()
        env = {k: v for k, v in os.environ.items() if k not in ("NO_AT_BRIDGE", "GTK_A11Y")}
        env["KORVELIN_DATA"] = data
        program = subprocess.Popen([program_path], env=env)

        frame, heading, nodes = wait_for("разделы боковой панели и заголовок «Обзор»", first_read, program)
        problems = []
        if frame.name != "Корвелин":
            problems.append(f"окно названо {frame.name!r}, а не «Корвелин»")
        lang = language(heading.acc)
        if not lang.startswith("ru"):
            problems.append(f"язык заголовка {lang!r}, а не ru")
        shown = figures(nodes)
        if not shown:
            problems.append("до скрытия в дереве нет ни одной суммы: проверять нечего")

        toggle = next((n for n in nodes if n.name == "Скрыть цифры"), None)
        if toggle is None:
            sys.exit("нет кнопки «Скрыть цифры»")
        action = toggle.acc.queryAction()
        action.doAction(0)

        def hidden(nodes):
            if not any(n.name == "Показать цифры" for n in nodes):
                return None
            if figures(nodes) or not any(n.name == HIDDEN for n in nodes):
                return None
            return nodes

        wait_for("цифры скрыты и в дереве: ни одной суммы, вместо них «скрыто»", hidden, program)
        if problems:
            sys.exit("\n".join(problems))
        print(f"прочитано: {len(nodes)} узлов, сумм до скрытия: {len(shown)}")
    finally:
        if program is not None and program.poll() is None:
            program.send_signal(signal.SIGTERM)
            try:
                program.wait(timeout=60)
            except subprocess.TimeoutExpired:
                program.kill()
                program.wait()
        shutil.rmtree(data, ignore_errors=True)


if __name__ == "__main__":
    main()
