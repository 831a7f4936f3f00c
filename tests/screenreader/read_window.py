#!/usr/bin/python3
"""The program's real window as a screen reader reads it, over AT-SPI.

Run inside tests/support/with_accessibility.sh (its own X server and session bus):
    read_window.py KORVELIN MAKE_WORLD

On a seeded world, on a 1280×800 screen, it starts the program, says a screen reader is
running, and reads the window's accessibility tree until it holds the window's title, the
page's language, the sidebar's sections (as the interface's table of pages lists them) and
the overview's heading. The window must open inside the screen with room for its panels,
and every name must read as words: no two parts glued together («ТратаМагазин»). Then it
presses «Скрыть цифры» as a screen reader would (the button's action) and reads the tree
again: no figure and no count may be left in any name or text, only dates and the accounts'
names, and the figures read before stand as «скрыто».
"""

import os
import re
import shutil
import signal
import sqlite3
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Gio, GLib  # noqa: E402
import pyatspi  # noqa: E402

PAGES = Path(__file__).resolve().parents[2] / "ui" / "src" / "frame" / "pages.ts"
# A figure as private mode hides it: a digit before a currency sign or a percent.
FIGURE = re.compile(r"\d[\s\u00a0\u202f]*[₽%$€¥£₸]")
HIDDEN = "скрыто"
# What may keep its digits in private mode: dates, written in any of the interface's ways
# («05.05.2025», «5 мая», «1–5 мая», «май 2025», «2025»), the program's version, and the
# number of things that need the user's attention (the overview's warnings, the accounts
# without a balance).
MONTHS = "январ|феврал|март|апрел|ма[йяе]|июн|июл|август|сентябр|октябр|ноябр|декабр"
PUBLIC = re.compile(
    r"\d+\.\d+\.\d+|\d{1,2}\.\d{1,2}"
    r"|\d{1,2}(?:[\s\u00a0]*[–-][\s\u00a0]*\d{1,2})?[\s\u00a0]+(?:" + MONTHS + r")[а-я]*"
    r"|(?:" + MONTHS + r")[а-я]*[\s\u00a0]+\d{4}"
    r"|(?<!\d)(?:19|20)\d\d(?!\d)"
    r"|Требует внимания · \d+|Ещё \d+|без остатка \(\d+\)", re.IGNORECASE)
# Two parts of a name with nothing between them: a word's end glued to the next one's
# capital, or two hidden parts run together.
GLUED = re.compile(r"[а-яёa-z][А-ЯЁ]|скрытоскрыто")
# The window with its frame, a panel and a dock must fit a 1280 × 800 screen; so must the
# save dialog.
MOST_WIDTH, MOST_HEIGHT = 1200, 760
# How a row of the sidebar's accounts and of the feed starts: its status, its kind.
ACCOUNT_STATES = ("Остаток на", "Остатка нет", "В архиве")
OPERATION_KINDS = ("Трата", "Поступление", "От работодателя", "Возврат", "Отменена")
EXPORT_TABLE = "Таблица CSV — операции по фильтру"
SAVE_TITLE = "Сохранить выгрузку"
# Only guards a hang: a loaded machine takes its time to start a web view.
DEADLINE_S = 300
# Bounds a walk, so that a tree gone wrong cannot hold the test.
MOST_NODES = 50_000


def sidebar_sections():
    """The sections' labels in the interface's own table of pages, in its order."""
    labels = re.findall(r"section:\s*{\s*label:\s*'([^']+)'", PAGES.read_text(encoding="utf-8"))
    if not labels:
        sys.exit(f"в {PAGES} не найдено ни одного раздела")
    return labels


def account_names(data):
    """The accounts' names, which the sidebar shows in private mode too."""
    with sqlite3.connect(f"file:{data}/data/korvelin.db?mode=ro", uri=True) as db:
        return sorted((row[0] for row in db.execute("SELECT name FROM account")), key=len, reverse=True)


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


def wait_for(what, check, program, explain=None):
    """Reads until `check` holds (it returns a value other than None), the program ends,
    or the deadline passes; `explain` says what the last tree read lacked."""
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
    why = "\n".join(explain(last or [])) + "\n" if explain else ""
    sys.exit(f"не дождались: {what}\n{why}последнее прочитанное дерево:\n{said}")


def said(n):
    return [s for s in (n.name, n.text) if s]


def first_read(sections):
    def read(nodes):
        frames = [n for n in nodes if n.role == "frame"]
        names = {n.name for n in nodes}
        heading = next((n for n in nodes if n.role == "heading" and "Обзор" in said(n)), None)
        # The accounts are in: their rows are read as words below.
        accounts = any(n.role == "push button" and n.name.startswith(ACCOUNT_STATES) for n in nodes)
        if not frames or heading is None or not accounts or not all(s in names for s in sections):
            return None
        return frames[0], heading, nodes
    return read


def language(acc):
    """The language a screen reader speaks the node's text in."""
    try:
        return acc.get_object_locale()
    except GLib.Error:
        return ""


def figures(nodes):
    return [f"{n.role}: {s!r}" for n in nodes for s in said(n) if FIGURE.search(s)]


def counts(nodes, names):
    """Names and texts that keep a digit once dates and the accounts' names are taken out."""
    found = []
    for n in nodes:
        for s in said(n):
            rest = s
            for name in names:
                rest = rest.replace(name, "")
            if re.search(r"\d", PUBLIC.sub("", rest)):
                found.append(f"{n.role}: {s!r}")
    return found


def glued(nodes):
    return [f"{n.role}: {n.name!r}" for n in nodes if GLUED.search(n.name)]


def size(acc):
    box = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    return box.width, box.height


def operation_rows(nodes):
    return [n for n in nodes if n.role == "push button" and n.name.startswith(OPERATION_KINDS)]


def act(acc):
    """Runs the control's action. The answer to the call only says the action was taken:
    a busy web process may send it after the bus gives up waiting, so a call left
    unanswered goes on, and the wait for what the action does decides."""
    try:
        acc.queryAction().doAction(0)
    except GLib.Error as e:
        if "Did not receive a reply" not in str(e):
            raise


def press(nodes, role, name):
    """Presses the control as a screen reader does, by its action."""
    node = next((n for n in nodes if role in (None, n.role) and n.name == name), None)
    if node is None:
        found = sorted({f"{n.role} «{n.name}»" for n in nodes if name in n.name})
        sys.exit(f"нет элемента {role} «{name}»; есть: {found}")
    act(node.acc)


def feed_over_all_dates(program):
    """Opens the feed over all dates as a user would («Лента», «Искать за всё время») and
    gives the tree once its rows are in."""
    press(wait_for("раздел «Лента»", lambda nodes: nodes if any(n.name == "Лента" for n in nodes) else None, program),
          "push button", "Лента")
    everything = "Искать за всё время"
    press(wait_for(f"кнопка «{everything}»",
                   lambda nodes: nodes if any(n.name == everything for n in nodes) else None, program),
          "push button", everything)
    return wait_for("строки ленты", lambda nodes: nodes if operation_rows(nodes) else None, program)


def save_dialog_size(program, nodes):
    """Asks for the feed's table as a user would («Выгрузить», the table) and gives the
    size of the save dialog that opens, then closes it."""
    # A button that opens a menu: a screen reader knows it by another role.
    press(nodes, None, "Выгрузить")
    nodes = wait_for("меню «Выгрузить»",
                     lambda nodes: nodes if any(n.name == EXPORT_TABLE for n in nodes) else None, program)
    press(nodes, None, EXPORT_TABLE)

    def dialog(nodes):
        found = next((n for n in nodes if n.role in ("dialog", "file chooser", "frame") and n.name == SAVE_TITLE), None)
        return found
    found = wait_for(f"окно «{SAVE_TITLE}»", dialog, program)
    width, height = size(found.acc)
    nodes = read_tree(found.acc)
    cancel = next((n for n in nodes if n.role == "push button" and n.name == "Отмена"), None)
    if cancel is not None:
        act(cancel.acc)
    return width, height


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

        sections = sidebar_sections()
        names = account_names(data)
        frame, heading, nodes = wait_for("разделы боковой панели, заголовок «Обзор» и последние операции",
                                         first_read(sections), program)
        problems = []
        if frame.name != "Корвелин":
            problems.append(f"окно названо {frame.name!r}, а не «Корвелин»")
        width, height = size(frame.acc)
        if width > MOST_WIDTH or height > MOST_HEIGHT:
            problems.append(f"окно {width}×{height}, больше {MOST_WIDTH}×{MOST_HEIGHT}: не помещается на экран 1280×800")
        problems += [f"части названия слиты: {g}" for g in glued(nodes)]
        lang = language(heading.acc)
        if not lang.startswith("ru"):
            problems.append(f"язык заголовка {lang!r}, а не ru")
        shown = figures(nodes)
        if not shown:
            problems.append("до скрытия в дереве нет ни одной суммы: проверять нечего")

        toggle = next((n for n in nodes if n.name == "Скрыть цифры"), None)
        if toggle is None:
            sys.exit("нет кнопки «Скрыть цифры»")
        act(toggle.acc)

        def hidden(nodes):
            if not any(n.name == "Показать цифры" for n in nodes):
                return None
            if figures(nodes) or counts(nodes, names) or not any(n.name == HIDDEN for n in nodes):
                return None
            return nodes

        private = wait_for("цифры скрыты и в дереве: ни одной суммы и ни одного счётчика, вместо них «скрыто»",
                           hidden, program, lambda nodes: figures(nodes) + counts(nodes, names))
        problems += [f"в скрытом режиме части названия слиты: {g}" for g in glued(private)]
        # The feed's rows, and its count of what is left to show, in private mode.
        feed = feed_over_all_dates(program)
        problems += [f"в ленте части названия слиты: {g}" for g in glued(feed)]
        problems += [f"в ленте в скрытом режиме виден счётчик или сумма: {c}" for c in counts(feed, names) + figures(feed)]
        save_width, save_height = save_dialog_size(program, feed)
        if save_width > MOST_WIDTH or save_height > MOST_HEIGHT:
            problems.append(f"окно сохранения {save_width}×{save_height}, больше {MOST_WIDTH}×{MOST_HEIGHT}")
        if problems:
            sys.exit("\n".join(problems))
        print(f"прочитано: {len(nodes)} узлов, сумм до скрытия: {len(shown)}, окно {width}×{height}, "
              f"окно сохранения {save_width}×{save_height}")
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
