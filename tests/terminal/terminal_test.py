#!/usr/bin/env python3
"""End-to-end tests of the terminal way: the real Installer in a bundle built by
mkinstaller, driven as a user would drive it.

Usage: terminal_test.py MKINSTALLER EXAMPLES CASE

Runs in a real pseudo-terminal: tmux (send-keys, capture-pane) where what the user sees
matters, a pty opened here where the bytes matter (TERM=dumb), and plain pipes for runs
without a terminal. HOME, TMPDIR and INSTALLER_ROOT point at folders of the test; no
display is reachable. Exits 77 (skipped) when tmux is missing.
"""
import fcntl
import os
import pty
import re
import select
import shutil
import struct
import subprocess
import sys
import tempfile
import termios
import unicodedata
import time

MKINSTALLER, EXAMPLES, CASE = sys.argv[1:4]
HERE = os.path.dirname(os.path.abspath(__file__))
CHECK_TREE = os.path.join(HERE, "..", "e2e", "check_tree.py")
# Generous: a sanitizer build under a loaded machine is slow, and waits end as soon as
# the screen shows what they wait for.
WAIT = 60

failures = []


def check(condition, what, detail=""):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}" + (f"\n{detail}" if detail else ""), file=sys.stderr)
    return condition


class Work:
    """A folder of the test with a built bundle and an environment of its own."""

    def __init__(self, root, name, *, readme=None, license=None, steps="all", extra=()):
        self.dir = os.path.join(root, name)
        for sub in ("home", "tmp", "root"):
            os.makedirs(os.path.join(self.dir, sub))
        src = os.path.join(root, "src")
        self.source = os.path.join(src, "Example.saver")
        args = [MKINSTALLER, "-q", "-o", os.path.join(self.dir, "X.app"), "--steps", steps]
        if readme is not False:
            args += ["--readme", readme or os.path.join(src, "ReadMe.txt")]
        if license is not False:
            args += ["--license", license or os.path.join(src, "License.txt")]
        args += list(extra)
        args += ["--item", "screensaver", "--domain", "current_user", self.source]
        subprocess.run(args, check=True)
        self.installer = os.path.join(self.dir, "X.app", "Contents", "MacOS", "Installer")
        self.installed = os.path.join(self.dir, "home", "Library", "Screen Savers",
                                      "Example.saver")

    def env(self, **more):
        env = {
            "PATH": os.environ.get("PATH", "/usr/bin:/bin"),
            "HOME": os.path.join(self.dir, "home"),
            "TMPDIR": os.path.join(self.dir, "tmp"),
            "INSTALLER_ROOT": os.path.join(self.dir, "root"),
            "LANG": "C.UTF-8",
        }
        for name in ("LSAN_OPTIONS", "ASAN_OPTIONS", "UBSAN_OPTIONS"):
            if name in os.environ:
                env[name] = os.environ[name]
        env.update({k: v for k, v in more.items() if v is not None})
        return env

    def check_installed(self, what):
        result = subprocess.run([sys.executable, CHECK_TREE, self.source, self.installed],
                                capture_output=True, text=True)
        check(result.returncode == 0, f"{what}: installed tree", result.stdout + result.stderr)

    def check_nothing_installed(self, what):
        left = [p for base in ("home", "root")
                for p, _d, _f in os.walk(os.path.join(self.dir, base))
                if p.endswith("Example.saver")]
        check(not left, f"{what}: nothing installed", "\n".join(left))

    def run(self, args, stdin=b"", **env):
        return subprocess.run([self.installer] + args, input=stdin, capture_output=True,
                              env=self.env(**env), timeout=WAIT)


class Tmux:
    """The installer in a tmux pane of a given size, with what the pane shows."""

    runs = 0

    def __init__(self, work, args, cols=80, rows=24, job_control=False, **env):
        # Every run has a server, a script and results of its own: a server just killed
        # may still hold its socket while the next one starts.
        Tmux.runs += 1
        n = Tmux.runs
        self.work = work
        self.socket = os.path.join(work.dir, f"tmux-{n}.sock")
        self.status_file = os.path.join(work.dir, f"status-{n}")
        self.stty_file = os.path.join(work.dir, f"stty-{n}")
        script = os.path.join(work.dir, f"run-{n}.sh")
        exports = "".join(f"export {k}='{v}'\n" for k, v in work.env(**env).items())
        command = [work.installer] + args
        if job_control:
            command = [sys.executable, os.path.join(HERE, "job_control.py")] + command
        quoted = " ".join(f"'{a}'" for a in command)
        with open(script, "w") as f:
            f.write(f"#!/bin/sh\n{exports}{quoted}\nstatus=$?\n"
                    f"stty -a > '{self.stty_file}'\necho $status > '{self.status_file}'\n"
                    "exec sleep 600\n")
        os.chmod(script, 0o755)
        client = {"PATH": os.environ.get("PATH", "/usr/bin:/bin"), "LANG": "C.UTF-8",
                  "TMUX_TMPDIR": work.dir, "HOME": os.path.join(work.dir, "home")}
        self.tmux(["-f", "/dev/null", "-u", "new-session", "-d", "-x", str(cols), "-y",
                   str(rows), script], client)
        self.client = client

    def tmux(self, args, env=None):
        return subprocess.run(["tmux", "-S", self.socket] + args, env=env or self.client,
                              capture_output=True, text=True, timeout=WAIT)

    def screen(self):
        """Everything the pane has shown, its own soft wraps joined again."""
        return self.tmux(["capture-pane", "-p", "-J", "-S", "-", "-E", "-"]).stdout

    def wait_for(self, text, count=1):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            shown = self.screen()
            if shown.count(text) >= count:
                return shown
            time.sleep(0.05)
        check(False, f"waiting for {text!r} (x{count})", self.screen())
        raise SystemExit(finish())

    def keys(self, *keys):
        self.tmux(["send-keys"] + list(keys))

    def step(self, text, *keys, count=1):
        """Waits until the pane shows text (count times), then types keys."""
        self.wait_for(text, count)
        self.keys(*keys)

    def installer_pid(self):
        """The installer's process: the one child of the pane's shell (or of the job
        control wrapper there)."""
        pid = self.tmux(["display", "-p", "#{pane_pid}"]).stdout.strip()
        while True:
            with open(f"/proc/{pid}/task/{pid}/children") as f:
                children = f.read().split()
            if not children:
                return int(pid)
            pid = children[0]
            with open(f"/proc/{pid}/cmdline", "rb") as f:
                if f.read().split(b"\0")[0].endswith(b"Installer"):
                    return int(pid)

    def terminal_modes(self):
        """The pane's terminal modes once the installer has ended, as stty names them."""
        with open(self.stty_file) as f:
            return f.read().replace(";", " ").split()

    def resize(self, cols, rows):
        self.tmux(["resize-window", "-x", str(cols), "-y", str(rows)])

    def status(self):
        deadline = time.monotonic() + WAIT
        while time.monotonic() < deadline:
            if os.path.exists(self.status_file):
                with open(self.status_file) as f:
                    text = f.read().strip()
                if text:
                    return int(text)
            time.sleep(0.05)
        check(False, "the installer did not end", self.screen())
        return None

    def close(self):
        self.tmux(["kill-server"])


def pty_status(work, args, steps, **kw):
    """Runs the installer on a pty opened here; for each (text, keys) step waits until
    the output holds text once more than before, then types keys. Returns the exit status
    and all the output."""
    pid, fd = pty.fork()
    if pid == 0:
        os.execve(work.installer, [work.installer] + args, work.env(**kw.get("env", {})))
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", kw.get("rows", 24),
                                                    kw.get("cols", 80), 0, 0))
    output = b""
    seen = {}
    deadline = time.monotonic() + WAIT

    def pump(timeout):
        nonlocal output
        ready, _, _ = select.select([fd], [], [], timeout)
        if not ready:
            return True
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            return False
        output += chunk
        return bool(chunk)

    for text, keys in steps:
        want = seen.get(text, 0) + 1
        while output.count(text) < want and time.monotonic() < deadline:
            if not pump(0.2):
                break
        seen[text] = want
        if not check(output.count(text) >= want, f"pty: waiting for {text!r}",
                     output.decode(errors="replace")):
            break
        os.write(fd, keys)
    status = None
    while status is None and time.monotonic() < deadline:
        alive = pump(0.2)
        done, code = os.waitpid(pid, os.WNOHANG)
        if done == pid:
            status = code
        elif not alive:
            time.sleep(0.05)
    if status is None:
        check(False, "pty: the installer did not end", output.decode(errors="replace"))
        os.kill(pid, 9)
        _, status = os.waitpid(pid, 0)
    while pump(0):
        pass
    os.close(fd)
    return os.waitstatus_to_exitcode(status), output


def wait_until(condition):
    deadline = time.monotonic() + WAIT
    while time.monotonic() < deadline:
        if condition():
            return True
        time.sleep(0.05)
    return False


def process_state(pid):
    with open(f"/proc/{pid}/stat") as f:
        return f.read().rsplit(")", 1)[1].split()[0]


def tty_modes(tty):
    return subprocess.run(["stty", "-F", tty, "-a"], capture_output=True,
                          text=True).stdout.replace(";", " ").split()


def own_lines(stderr):
    """The lines of the installer's own on standard error, without a sanitizer's report
    (sanitizer builds list the suppressions they used when the process ends)."""
    lines = []
    for line in stderr.decode(errors="replace").splitlines():
        if line.startswith("----") or line.startswith("=="):
            break
        lines.append(line)
    return lines


def columns(line):
    """Terminal columns of a line: wide characters take two."""
    return sum(2 if unicodedata.east_asian_width(c) in "WF" else 1 for c in line)


def longest_line(text):
    return max((len(line) for line in text.splitlines()), default=0)


# The walk through every page, with every turn the wizard allows.
def case_walk(root):
    work = Work(root, "walk")
    t = Tmux(work, ["--terminal"])
    t.step("Continue [Return]", "Enter")
    t.wait_for("Example Screen Saver 1.0")
    t.step("Continue [Return]   Quit [q]", "Enter")
    t.step("Go Back [b]   Continue [Return]   Quit [q]", "Enter")
    t.wait_for("Agree [a]   Disagree [d]")
    # Disagree returns to the license page; Return there agrees to nothing.
    t.keys("d")
    t.wait_for("Software License Agreement", 2)
    t.step("Go Back [b]   Continue [Return]   Quit [q]", "Enter", count=2)
    t.step("Agree [a]   Disagree [d]", "Enter", "Space", "Up", "A", count=2)
    t.wait_for("The installer is ready to install the software.")
    # Go Back from the first message page shows the license again and asks again.
    t.keys("b")
    t.wait_for("Software License Agreement", 3)
    t.step("Go Back [b]   Continue [Return]   Quit [q]", "Enter", count=3)
    t.step("Agree [a]   Disagree [d]", "a", count=3)
    t.wait_for("The installer is ready to install the software.", 2)
    t.step("Go Back [b]   Continue [Return]   Quit [q]", "Enter", count=4)
    t.wait_for("Click Continue to begin the installation.")
    t.step("Go Back [b]   Continue [Return]   Quit [q]", "Enter", count=5)
    shown = t.wait_for("Close [Return]")
    check("Installation Complete" in shown and "installed successfully" in shown,
          "walk: the finish page", shown)
    progress = [line for line in shown.splitlines() if "% (" in line]
    check(len(progress) == 1 and progress[0].endswith("100% (6 of 6)")
          and progress[0].startswith("[#"), "walk: one progress line, redrawn to full",
          shown)
    check(longest_line(shown) <= 80, "walk: every line fits 80 columns", shown)
    t.keys("Enter")
    check(t.status() == 1, "walk: exit status 1")
    t.close()
    work.check_installed("walk")


# The quit question both ways, by q and by Ctrl-C; Quit on the splash.
def case_quit(root):
    work = Work(root, "quit")
    t = Tmux(work, ["--terminal"])
    t.step("Continue [Return]", "Enter")
    t.step("Continue [Return]   Quit [q]", "q")
    t.wait_for("Quit [Return]   Cancel [c]")
    shown = t.wait_for("Quit the installer?")
    check("If you quit now" in shown, "quit: the question's message", shown)
    t.keys("c")
    t.step("Continue [Return]   Quit [q]", "C-c", count=2)
    t.step("Quit [Return]   Cancel [c]", "Enter", count=2)
    check(t.status() == 1, "quit: exit status 1 after the question")
    t.close()
    work.check_nothing_installed("quit")

    splash = Work(root, "splash")
    t = Tmux(splash, ["--terminal"])
    t.step("Quit [q]   Continue [Return]", "q")
    check(t.status() == 0, "quit: exit status 0 after Quit on the splash")
    t.close()
    splash.check_nothing_installed("splash")


# The terminal's own mode comes back however the run ends or stops: after a normal end,
# after SIGTERM in the middle of a page, and while Ctrl-Z keeps it stopped.
def case_killed(root):
    work = Work(root, "killed")
    t = Tmux(work, ["--terminal"])
    t.step("Quit [q]   Continue [Return]", "q")
    check(t.status() == 0, "killed: Quit on the splash")
    modes = t.terminal_modes()
    check("icanon" in modes and "echo" in modes and "isig" in modes,
          "killed: the terminal's modes after a normal end", " ".join(modes))
    t.close()

    t = Tmux(work, ["--terminal"])
    t.step("Quit [q]   Continue [Return]", "Enter")
    t.wait_for("Continue [Return]   Quit [q]")
    os.kill(t.installer_pid(), 15)
    check(t.status() == 128 + 15, "killed: ended by SIGTERM")
    modes = t.terminal_modes()
    check("icanon" in modes and "echo" in modes and "isig" in modes,
          "killed: the terminal's modes after SIGTERM", " ".join(modes))
    t.close()

    # Ctrl-Z suspends with the terminal's own modes; continuing takes the session's again.
    t = Tmux(work, ["--terminal"], job_control=True)
    t.step("Quit [q]   Continue [Return]", "Enter")
    t.wait_for("Continue [Return]   Quit [q]")
    pid = t.installer_pid()
    tty = t.tmux(["display", "-p", "#{pane_tty}"]).stdout.strip()
    t.keys("C-z")
    check(wait_until(lambda: process_state(pid) == "T"), "killed: Ctrl-Z stops the run")
    check(wait_until(lambda: "icanon" in tty_modes(tty) and "echo" in tty_modes(tty)),
          "killed: the terminal's modes while stopped", " ".join(tty_modes(tty)))
    os.kill(pid, 18)  # SIGCONT
    check(wait_until(lambda: "-icanon" in tty_modes(tty) and "-echo" in tty_modes(tty)),
          "killed: the session's modes again after SIGCONT", " ".join(tty_modes(tty)))
    t.keys("q")
    t.step("Quit [Return]   Cancel [c]", "Enter")
    check(t.status() == 1, "killed: the run goes on after it continued")
    t.close()
    work.check_nothing_installed("killed")


# The end of input is Quit, never agreement: Ctrl-D at the license question in a
# terminal, and answers that run out on a pipe.
def case_end_of_input(root):
    work = Work(root, "eof")
    t = Tmux(work, ["--terminal"])
    t.step("Continue [Return]", "Enter")
    t.step("Continue [Return]   Quit [q]", "Enter")
    t.step("Go Back [b]   Continue [Return]   Quit [q]", "Enter")
    t.step("Agree [a]   Disagree [d]", "C-d")
    check(t.status() == 1, "eof: exit status 1 after Ctrl-D")
    t.close()
    work.check_nothing_installed("eof: Ctrl-D")

    piped = Work(root, "eof-pipe")
    run = piped.run(["--terminal"], stdin=b"\n\n\n")
    check(run.returncode == 1, f"eof: exit status 1 on a closed pipe ({run.returncode})")
    check(b"Agree [a]" in run.stdout and b"Quit the installer?" in run.stdout,
          "eof: the question, then its default", run.stdout.decode(errors="replace"))
    piped.check_nothing_installed("eof: closed pipe")

    # Standard input closed altogether: the first pipe the installer opens would take
    # its number, and the keys would be read from there.
    closed = Work(root, "eof-closed")
    run = subprocess.run([closed.installer, "--terminal"], stdin=None, capture_output=True,
                         env=closed.env(), timeout=WAIT, preexec_fn=lambda: os.close(0))
    check(run.returncode == 0 and b"Quit [q]" in run.stdout,
          f"eof: standard input closed quits on the splash ({run.returncode})",
          run.stdout.decode(errors="replace"))
    closed.check_nothing_installed("eof: standard input closed")


def long_readme(root):
    path = os.path.join(root, "Long.txt")
    paragraph = ("This paragraph is long enough to need several lines at any width that a "
                 "terminal has, so that it shows where the lines are broken: at spaces, "
                 "never inside a word such as caf\x8e or installation. ")
    with open(path, "wb") as f:
        f.write(b"FIRST LINE\n")
        for i in range(40):
            f.write(f"Line {i + 1} of the read-me.\n".encode())
        f.write(paragraph.encode("latin-1") * 3 + b"\n")
        for i in range(10):
            f.write(f"Closing line {i + 1}.\n".encode())
        f.write(b"LAST LINE\n")
    return path


# A read-me longer than the terminal is paged; the layout follows a resize; the
# MacRoman byte of e-acute shows as that character.
def case_pager(root):
    work = Work(root, "pager", readme=long_readme(root), license=False, steps="readme,install,finish")
    t = Tmux(work, ["--terminal"], cols=80, rows=12)
    t.step("Continue [Return]", "Enter")
    shown = t.wait_for("-- More (")
    check("Line 7 of" in shown and "Line 8 of" not in shown, "pager: one screenful first",
          shown)
    t.keys("Space")
    t.wait_for("Line 18 of")
    t.resize(50, 12)
    t.keys("Enter")
    t.wait_for("Line 29 of")
    # Each screenful after the resize holds the long paragraph's lines at 50 columns.
    for _ in range(10):
        if "LAST LINE" in t.screen():
            break
        t.wait_for("-- More (")
        t.keys("Space")
        time.sleep(0.1)
    t.wait_for("LAST LINE")
    shown = t.wait_for("Continue [Return]   Quit [q]")
    after = shown[shown.index("Line 30 of"):] if "Line 30 of" in shown else shown
    paragraph = [line for line in after.splitlines() if "paragraph" in line or "caf" in line]
    check("café" in shown, "pager: e-acute from the MacRoman text", shown)
    check(longest_line(after) <= 50, "pager: lines after the resize fit 50 columns", after)
    check(paragraph and all(not line.endswith(("inst", "caf")) for line in paragraph),
          "pager: lines broken at spaces", after)
    t.keys("Enter")
    shown = t.wait_for("Close [Return]")
    progress = [line for line in shown.splitlines() if "% (" in line]
    check(progress and len(progress[-1]) <= 50 and progress[-1].startswith("[#"),
          "pager: progress line in 50 columns", shown)
    t.keys("Enter")
    check(t.status() == 1, "pager: exit status 1")
    t.close()
    work.check_installed("pager")

    # A UTF-8 read-me in Japanese: wide characters take two columns, so a line of 40
    # columns holds 20 of them.
    japanese = os.path.join(root, "Japanese.txt")
    with open(japanese, "w", encoding="utf-8") as f:
        f.write("このソフトウェアをインストールする前に、次の説明をよくお読みください。" * 2 + "\n")
    wide = Work(root, "pager-wide", readme=japanese, license=False, steps="readme,finish")
    t = Tmux(wide, ["--terminal"], cols=40, rows=24)
    t.step("Continue [Return]", "Enter")
    shown = t.wait_for("Continue [Return]   Quit [q]")
    lines = [line for line in shown.splitlines() if "ソフト" in line or "お読み" in line]
    check(len(lines) >= 3 and all(columns(line) <= 40 for line in lines)
          and any(columns(line) >= 38 for line in lines),
          "pager: Japanese broken at 40 columns", shown)
    t.step("Continue [Return]   Quit [q]", "Enter")
    t.step("Close [Return]", "Enter")
    check(t.status() == 1, "pager: the Japanese read-me's run")
    t.close()

    # A locale without e-acute gets a stand-in, never a broken byte.
    plain = Work(root, "pager-c", readme=long_readme(root), license=False, steps="readme,finish")
    run = plain.run(["--terminal"], stdin=b"\n\n\n", LANG="C")
    text = run.stdout.decode("ascii", errors="replace")
    check("\ufffd" not in text and ("cafe" in text or "caf?" in text),
          "pager: the C locale shows e-acute as ASCII", text[-2000:])


# TERM=dumb: no control sequence at all, no redraw, a progress line per tenth.
def case_dumb(root):
    work = Work(root, "dumb")
    status, output = pty_status(work, ["--terminal"], [
        (b"Continue [Return]", b"\r"),
        (b"Continue [Return]   Quit [q]", b"\r"),
        (b"Go Back [b]   Continue [Return]   Quit [q]", b"\r"),
        (b"Agree [a]", b"a"),
        (b"ready to install", b"\r"),
        (b"Click Continue", b"\r"),
        (b"Close [Return]", b"\r"),
    ], env={"TERM": "dumb"})
    text = output.decode(errors="replace")
    check(b"\x1b" not in output, "dumb: no escape sequence", text)
    check(b"\r" not in output.replace(b"\r\n", b""), "dumb: no carriage return but line ends",
          text)
    lines = [line for line in text.splitlines() if "% (" in line]
    check(lines and lines[-1] == "100% (6 of 6)" and len(lines) <= 10,
          "dumb: progress lines up to 100 %", text)
    check(status == 1, f"dumb: exit status 1 ({status})")
    work.check_installed("dumb")


# Standard output that is not a terminal: plain lines; answers from a pipe.
def case_piped(root):
    work = Work(root, "piped")
    run = work.run(["--terminal"], stdin=b"\n\n\nd\n\na\n\n\n\n")
    text = run.stdout.decode(errors="replace")
    check(run.returncode == 1, f"piped: exit status 1 ({run.returncode})", text)
    check(b"\x1b" not in run.stdout and b"\r" not in run.stdout, "piped: plain lines", text)
    check(text.count("Agree [a]") == 2 and "100% (6 of 6)" in text,
          "piped: disagreed once, then installed", text)
    work.check_installed("piped")


# A run over an installed version says so before the installation: the same version is
# repaired, an older one replaced, and a newer one kept unless the user says otherwise
# (the end of input keeps it).
def case_versions(root):
    old = Work(root, "versions-1", extra=["--bundle-version", "1.0"])
    new = Work(root, "versions-2", extra=["--bundle-version", "2.0"])

    def terminal(work, answers):
        # Both bundles install into one home, which keeps the package's receipt.
        run = subprocess.run([work.installer, "--terminal"], input=answers, capture_output=True,
                             env=new.env(), timeout=WAIT)
        return run.returncode, run.stdout.decode(errors="replace")

    def installed():
        run = subprocess.run([new.installer, "--installed"], capture_output=True,
                             env=new.env(), timeout=WAIT)
        return run.stdout.decode(errors="replace")

    answers = b"\n\n\na\n\n\n"
    status, text = terminal(new, answers)
    check(status == 1 and "installed (" not in text and "replaces" not in text,
          "versions: a first installation names no other", text)
    status, text = terminal(new, answers)
    check(status == 1 and "Version 2.0 is installed (" in text
          and "installing again repairs it" in text, "versions: the same version again", text)
    status, text = terminal(old, answers)
    check("A newer version, 2.0, is installed. Install version 1.0 over it?" in text
          and "% (" not in text, f"versions: a newer one is kept at the end of input ({status})",
          text)
    check("\t2.0\t" in installed(), "versions: 2.0 still installed", installed())
    status, text = terminal(old, b"\n\n\na\n\n\ny\n")
    check(status == 1 and "100% (" in text, "versions: an older one when the user says so", text)
    check("\t1.0\t" in installed(), "versions: 1.0 installed", installed())
    status, text = terminal(new, answers)
    check(status == 1 and "This replaces version 1.0 with 2.0." in text,
          "versions: an upgrade says what it replaces", text)

    # A package built without a version is told without an empty one, on every side.
    bare = Work(root, "versions-none")
    status, text = terminal(bare, b"\n\n\na\n\n\ny\n")
    check(status == 1 and "A newer version, 2.0, is installed. Install this package over it?"
          in text and "100% (" in text, "versions: a package without a version over 2.0", text)
    status, text = terminal(bare, answers)
    check(status == 1 and "This package is installed (" in text and "Version  " not in text,
          "versions: the same package without a version again", text)
    status, text = terminal(new, answers)
    check(status == 1 and "This replaces the installed version with 2.0." in text,
          "versions: an upgrade from a package without a version", text)


# The page before the installation shows the space it needs; a destination that cannot
# be written is found before the installation page, said once, and nothing is written.
def case_check(root):
    work = Work(root, "check")
    answers = b"\n\n\na\n\n\n"
    library = os.path.join(work.dir, "home", "Library")
    os.makedirs(library)
    os.chmod(library, 0o555)  # locked, for root too
    run = work.run(["--terminal"], stdin=answers)
    text = run.stdout.decode(errors="replace")
    check(text.count("The installation cannot begin") == 1
          and text.count(library + " is locked: unlock it to install") == 1,
          "check: the cause once", text)
    check("Installing" not in text and "% (" not in text, "check: no installation page", text)
    work.check_nothing_installed("check")
    os.chmod(library, 0o755)
    run = work.run(["--terminal"], stdin=answers)
    text = run.stdout.decode(errors="replace")
    check(re.search(r"This installation needs [0-9.]+ [KMG]B; [0-9.]+ [KMG]B is available\.", text),
          "check: the space on the page before the installation", text)
    check(run.returncode == 1 and "100% (6 of 6)" in text, "check: then installed", text)
    work.check_installed("check")


def shipped_texts(folder):
    """The texts of a shipped strings table, by number."""
    path = os.path.join(EXAMPLES, "..", "resources", folder + ".lproj", "Localizable.strings")
    with open(path, encoding="utf-8") as table:
        return {int(m.group(1)): m.group(2)
                for m in re.finditer(r'^"(\d+)" = "(.*)";$', table.read(), re.M)}


# The desktop's language, as the windows choose it: each run is walked through piped,
# and the headings, button names and the license question come from that language's
# shipped table. The UTF-8 locales named are not on every machine; the texts show all
# the same.
def case_languages(root):
    work = Work(root, "languages")
    cases = [
        ("ja_JP", {"LANG": "ja_JP.UTF-8"}, "ja"),
        ("pt_BR", {"LANG": "pt_BR.UTF-8"}, "pt-BR"),
        ("zh_CN", {"LANG": "zh_CN.UTF-8"}, "zh-Hans"),
        ("de_DE", {"LANG": "de_DE.UTF-8"}, "de"),
        ("LANGUAGE first", {"LANG": "fr_FR.UTF-8", "LANGUAGE": "ru:fr"}, "ru"),
        ("LC_ALL=C beats LANGUAGE", {"LC_ALL": "C", "LANGUAGE": "fr"}, "English"),
    ]
    for name, env, folder in cases:
        texts = shipped_texts(folder)
        run = work.run(["--terminal"], stdin=b"\n\n\na\n\n\n\n", **env)
        shown = run.stdout.decode("utf-8", errors="replace")
        check(run.returncode == 1, f"languages {name}: exit status 1 ({run.returncode})", shown)
        for number in (2001, 2002, 2003, 2004, 2006, 2007, 2008, 2009, 1000, 1002, 1003):
            check(texts[number] in shown, f"languages {name}: text {number} ({texts[number]})",
                  shown[-3000:])
        check("\ufffd" not in shown, f"languages {name}: no broken characters", shown[-3000:])


# Unattended runs: refused without --accept-license, installed with it.
def case_unattended(root):
    work = Work(root, "unattended")
    run = work.run(["--unattended"])
    err = own_lines(run.stderr)
    check(run.returncode == 0, f"unattended: status 0 without acceptance ({run.returncode})")
    check(len(err) == 1 and "--accept-license" in err[0],
          "unattended: one line naming --accept-license", "\n".join(err))
    work.check_nothing_installed("unattended without acceptance")

    run = work.run(["--unattended", "--accept-license"])
    err = run.stderr.decode(errors="replace")
    check(run.returncode == 1, f"unattended: status 1 after installing ({run.returncode})", err)
    check("EXAMPLE SCREEN SAVER LICENSE" in err and "100% (6 of 6)" in err,
          "unattended: the license's first line and the progress", err)
    check(run.stdout == b"", "unattended: nothing on standard output")
    work.check_installed("unattended")

    # A node that cannot be installed (a damaged payload): named on standard error, the
    # finish page's count, status 3; the terminal way says the same.
    damaged = Work(root, "unattended-damaged", license=False, steps="install,finish")
    with open(os.path.join(damaged.dir, "X.app", "Contents", "Resources", "data1.dat"), "wb") as f:
        f.write(b"not a zlib stream")
    run = damaged.run(["--unattended"])
    err = run.stderr.decode(errors="replace")
    check(run.returncode == 3 and "1 item could not be installed" in err,
          f"unattended: a failed node gives status 3 and the count ({run.returncode})", err)
    # Now the folder is there: it is replaced only by a complete one, so it stays as it
    # was, and it and every node written into the copy that was given up count as not
    # installed: 6 of the 6 nodes under the item.
    run = damaged.run(["--terminal"], stdin=b"\n\n")
    out = run.stdout.decode(errors="replace")
    check(run.returncode == 3 and "6 items could not be installed" in out,
          f"terminal: a failed node gives status 3 and the count ({run.returncode})", out)

    # Without a license page nothing needs accepting.
    bare = Work(root, "unattended-bare", license=False, steps="install,finish")
    run = bare.run(["--unattended"])
    check(run.returncode == 1, f"unattended: no license page, status 1 ({run.returncode})")
    bare.check_installed("unattended without a license page")


# Options that are not understood, --help, --windows without a display, and the
# choice of way without options.
def case_options(root):
    work = Work(root, "options")
    for args in (["--bogus"], ["extra"], ["--windows", "--terminal"], ["--accept-license"],
                 ["--unattended", "--windows"]):
        run = work.run(args)
        err = own_lines(run.stderr)
        check(run.returncode == 0 and len(err) == 1,
              f"options: {args} gives one line and status 0", "\n".join(err))
    run = work.run(["--help"])
    out = run.stdout.decode()
    check(run.returncode == 0 and all(o in out for o in ("--terminal", "--windows",
                                                         "--unattended", "--accept-license",
                                                         "3 when")),
          "options: --help lists the options and the exit statuses", out)
    for args in (["--windows"], []):
        run = work.run(args)
        err = own_lines(run.stderr)
        check(run.returncode == 0 and len(err) == 1 and "display" in err[0],
              f"options: {args} without a display or terminal says why", "\n".join(err))
    work.check_nothing_installed("options")

    # No options, no display, but a terminal: the terminal way.
    t = Tmux(work, [])
    t.step("Quit [q]   Continue [Return]", "q")
    check(t.status() == 0, "options: the terminal way without options")
    t.close()


# Every kind of character a terminal obeys, as a text of a bundle or a name may hold
# it, and the form both programs show it in: (what, bytes, shown). A carriage return
# ends a line of a text, as in classic Mac texts; names and file names can hold one. The
# name classes are what a description's Mac OS Roman names can hold.
TEXT_ESCAPES = [
    ("OSC 52 to the clipboard", b"\x1b]52;c;cHduZWQ=\x07", b"^[]52;c;cHduZWQ=^G"),
    ("a window title", b"\x1b]2;pwned\x07", b"^[]2;pwned^G"),
    ("hidden text", b"\x1b[8m", b"^[[8m"),
    ("an erased line", b"\x1b[2K", b"^[[2K"),
    ("DEL", b"\x7f", b"^?"),
    ("a C1 CSI in UTF-8", b"\xc2\x9b31m", b"<U+009B>31m"),
    ("a bidi override", b"\xe2\x80\xae", b"<U+202E>"),
    ("a bidi isolate", b"\xe2\x81\xa6", b"<U+2066>"),
]
NAME_ESCAPES = [
    ("hidden text", b"&#x1B;[8m", b"\x1b[8m", b"^[[8m"),
    ("a bell", b"&#x07;", b"\x07", b"^G"),
    ("back to the line's start", b"&#x0D;", b"\r", b"^M"),
    ("DEL", b"&#x7F;", b"\x7f", b"^?"),
]
# Bytes of file names on the host only.
HOST_ESCAPES = TEXT_ESCAPES + [("back to the line's start", b"\r", b"^M"),
                               ("a lone C1 byte", b"\x9b", b"<9B>")]


def check_shown(what, output, table):
    """output holds each visible form, and no byte a terminal obeys but line ends."""
    for name, *forms in table:
        check(forms[-1] in output, f"escapes: {what}: {name} shown as {forms[-1]!r}",
              output.decode(errors="replace"))
    bad = [b for b in (b"\x1b", b"\x07", b"\x7f", b"\xc2\x9b", b"\xe2\x80\xae", b"\xe2\x81\xa6")
           if b in output]
    bad += [b"\r"] if b"\r" in output.replace(b"\r\n", b"") else []
    check(not bad, f"escapes: {what}: nothing a terminal obeys ({bad})", repr(output[-2000:]))


# Every kind of escape through every way text reaches a terminal: the license's first
# line of an unattended run, the pages and button titles of the terminal way (piped,
# and in tmux, whose pane title must stay), a silent run's failure lines and its log,
# and mkinstaller's --list, --verify and errors.
def case_escapes(root):
    texts = b"".join(raw + b" " for _name, raw, _shown in TEXT_ESCAPES)
    readme = os.path.join(root, "ReadMe-escapes.txt")
    license = os.path.join(root, "License-escapes.txt")
    with open(readme, "wb") as f:
        f.write(b"README " + texts + b"END\n")
    with open(license, "wb") as f:
        f.write(b"LICENSE " + texts + b"END\nMore terms.\n")
    lproj = os.path.join(root, "English.lproj")
    os.makedirs(lproj)
    with open(os.path.join(EXAMPLES, "..", "resources", "English.lproj",
                           "Localizable.strings"), "rb") as f:
        table = f.read()
    table = re.sub(rb'^"2007" = "[^"]*";$', b'"2007" = "Go' + texts.replace(b" ", b"") +
                   b'On";', table, flags=re.M)
    with open(os.path.join(lproj, "Localizable.strings"), "wb") as f:
        f.write(table)
    work = Work(root, "escapes", readme=readme, license=license, extra=["--lproj", lproj])

    run = work.run(["--unattended", "--accept-license"])
    check(run.returncode == 1, f"escapes: unattended status 1 ({run.returncode})")
    check_shown("the license's first line, unattended", run.stderr, TEXT_ESCAPES)

    run = work.run(["--terminal"], stdin=b"\n\n\na\n\n\n\n")
    check(run.returncode == 1, f"escapes: piped status 1 ({run.returncode})")
    check_shown("the terminal way on a pipe", run.stdout, TEXT_ESCAPES)
    button = b"Go" + b"".join(shown for _n, _r, shown in TEXT_ESCAPES) + b"On [Return]"
    check(button in run.stdout, "escapes: the button title from the strings table",
          run.stdout.decode(errors="replace"))

    t = Tmux(work, ["--terminal"])
    t.step("Quit [q]   Go^[]52", "Enter")
    shown = t.wait_for("README")
    title = t.tmux(["display", "-p", "#{pane_title}"]).stdout
    check("pwned" not in title, f"escapes: tmux: the pane's title stays ({title.strip()})")
    check("^[[8m" in shown and "<U+202E>" in shown and "END" in shown,
          "escapes: tmux: the read-me shown whole, escapes visible", shown)
    t.keys("q")
    t.close()

    # A description of names holding escapes, by hand (a builder refuses such names),
    # with payloads missing so that every name is told as a failure.
    names = work.dir + "-names"
    shutil.copytree(os.path.join(work.dir, "X.app"), names + ".app")
    contents = os.path.join(names + ".app", "Contents")
    os.remove(os.path.join(contents, "Manifest.sha256"))
    name = b"n" + b"".join(entity for _n, entity, _raw, _shown in NAME_ESCAPES)
    with open(os.path.join(contents, "Resources", "installer.dat"), "wb") as f:
        f.write(b'<xml version="1.0"><installer steps="0" min_os_version="0" silent="1" '
                b'run_end_script="0"><install_item location="screensaver" '
                b'domain="current_user" replace="always"><install_folder name="' + name +
                b'" fdflags="0"><install_file name="' + name + b'" file_type="0" '
                b'creator_type="0" fdflags="0" dname="missing.dat"/></install_folder>'
                b'</install_item></installer></xml>\n')
    log = os.path.join(root, "escapes.log")
    run = subprocess.run([os.path.join(contents, "MacOS", "Installer")], capture_output=True,
                         env=work.env(INSTALLER_LOG=log), timeout=WAIT)
    check(run.returncode == 3, f"escapes: silent run with a failure: status 3 ({run.returncode})",
          run.stderr.decode(errors="replace"))
    check_shown("a silent run's failure lines", run.stderr, NAME_ESCAPES)
    with open(log, "rb") as f:
        check_shown("the log", f.read().replace(b"\t", b" "), NAME_ESCAPES)
    run = subprocess.run([MKINSTALLER, "--list", names + ".app"], capture_output=True)
    check(run.returncode == 0, f"escapes: --list status 0 ({run.returncode})")
    check_shown("--list", run.stdout, NAME_ESCAPES)

    # Files of the bundle named with every escape: each is a line of --verify.
    resources = os.path.join(work.dir, "X.app", "Contents", "Resources")
    for what, raw, _shown in HOST_ESCAPES:
        with open(os.path.join(resources.encode(), b"added" + raw), "wb") as f:
            f.write(b"x")
    run = subprocess.run([MKINSTALLER, "--verify", os.path.join(work.dir, "X.app")],
                         capture_output=True)
    lines = run.stderr.count(b"\n")
    check(run.returncode == 1 and lines == len(HOST_ESCAPES) + 1,
          f"escapes: --verify: a line for each file and the count ({run.returncode}, {lines})",
          run.stderr.decode(errors="replace"))
    check_shown("--verify", run.stderr, HOST_ESCAPES)

    source = os.path.join(root.encode(), b"missing" + b"".join(r for _n, r, _s in HOST_ESCAPES))
    run = subprocess.run([MKINSTALLER.encode(), b"-o", os.path.join(root, "E.app").encode(),
                          source], capture_output=True)
    check(run.returncode == 2 and run.stderr.count(b"\n") == 1,
          f"escapes: a build's error: one line, status 2 ({run.returncode})",
          run.stderr.decode(errors="replace"))
    check_shown("a build's error", run.stderr, HOST_ESCAPES)


# A system older than the wizard needs: the alert's text, status 0.
def case_old_system(root):
    work = Work(root, "old")
    t = Tmux(work, ["--terminal"], INSTALLER_SYSTEM_VERSION="0x1015")
    t.step("Continue [Return]", "Enter")
    shown = t.wait_for("or later")
    check("This system is too old" in shown and "10.2" in shown, "old: the alert", shown)
    check(t.status() == 0, "old: exit status 0")
    t.close()
    run = work.run(["--unattended", "--accept-license"], INSTALLER_SYSTEM_VERSION="0x1015")
    err = run.stderr.decode(errors="replace")
    check(run.returncode == 0 and "10.2" in err, "old: unattended, the alert and status 0", err)
    work.check_nothing_installed("old")


# The finish page names the folder of an application with a desktop entry and offers
# to open it: o starts it once the run has ended, as the user (as root only on a user's
# behalf, never as root itself); an unattended run starts nothing.
def case_desktop(root):
    app = os.path.join(root, "src", "HelloApp")
    os.makedirs(os.path.join(app, "bin"))
    hello = os.path.join(app, "bin", "hello")
    with open(hello, "w") as f:
        f.write('#!/bin/sh\nid -u >> "$HOME/started"\n')
    os.chmod(hello, 0o755)
    entry = os.path.join(root, "src", "hello.desktop")
    with open(entry, "w") as f:
        f.write("[Desktop Entry]\nType=Application\nName=Hello\nExec=HelloApp/bin/hello %U\n")
    work = Work(root, "desktop", readme=False, license=False, steps="install,finish",
                extra=[app, "--desktop-entry", entry, "--command", "hello=HelloApp/bin/hello"])
    home = os.path.join(work.dir, "home")
    env = {}
    uid = os.geteuid()
    if uid == 0:
        # Root on a user's behalf, as under sudo: the user owns the home it installs into.
        uid = 65534
        env["SUDO_UID"] = str(uid)
        os.chmod(root, 0o755)
        os.chown(home, uid, uid)
    started = os.path.join(home, "started")

    run = work.run(["--unattended"], **env)
    check(run.returncode == 1, f"desktop: unattended run, status 1 ({run.returncode})",
          run.stderr.decode(errors="replace"))

    t = Tmux(work, ["--terminal"], cols=100, **env)
    t.step("Continue [Return]", "Enter")
    shown = t.wait_for("Open Hello [o]   Close [Return]")
    check(f"It is in {home}/Applications/HelloApp." in shown, "desktop: the folder line", shown)
    check(f"{home}/.local/bin, which is not on your" in shown,
          "desktop: the commands folder PATH lacks", shown)
    t.keys("o")
    check(t.status() == 1, "desktop: exit status 1 after o")
    t.close()
    wait_until(lambda: os.path.exists(started))
    with open(started) as f:
        lines = f.read().split()
    # Once, by the terminal's choice, and as the user.
    check(lines == [str(uid)], f"desktop: started once, as {uid}", repr(lines))


def finish():
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    print("all checks passed")
    return 0


def main():
    if shutil.which("tmux") is None:
        print("SKIP: tmux is not installed (scripts/setup installs it)")
        return 77
    root = tempfile.mkdtemp(prefix="installer-terminal-")
    try:
        subprocess.run([sys.executable, os.path.join(EXAMPLES, "make-example"),
                        os.path.join(root, "src")], check=True, stdout=subprocess.DEVNULL)
        globals()["case_" + CASE](root)
    finally:
        subprocess.run(["chmod", "-R", "u+w", root])
        shutil.rmtree(root, ignore_errors=True)
    return finish()


if __name__ == "__main__":
    sys.exit(main())
