#!/usr/bin/env python3
"""Administrator rights from a single file, in the terminal way.

Usage: single_file_rights_test.py MKINSTALLER EXAMPLES

A user (nobody) starts NAME.run of a package for all users on pipes with --terminal;
its destination is root's, so the Installer offers to go on through sudo. The sudo on
PATH stands in for the real one: it hands the command to this test, which runs it as
root (as sudo would, with SUDO_UID) and gives back its status, and it hands on a
request to stop, as sudo does. Checked:

1. The run with rights is the unpacked bundle's Installer, whose folder is there while
   it runs; it installs, and its receipt names what it installed and nothing of the
   private folder; the single file ends with its status; the private folder is gone.
2. A SIGTERM to the single file while the run with rights goes on reaches that run, and
   the unpacked bundle stays until it has ended; then the single file ends by the
   signal, and the private folder is gone.

Needs root (to be root for the stand-in sudo, and another user for the run): exits 77
(skipped) otherwise.
"""
import os
import signal
import subprocess
import sys
import tempfile
import threading
import time

MKINSTALLER, EXAMPLES = sys.argv[1:3]
USER = 65534
WAIT = 120

failures = []


def check(condition, what, detail=""):
    if not condition:
        failures.append(what)
        print(f"FAIL: {what}" + (f"\n{detail}" if detail else ""), file=sys.stderr)
    return condition


def serve_sudo(request, reply, home, relayed, seen, stop):
    """Runs, as root, each command the stand-in sudo passes through the fifo request.
    With stop["pid"], it sends that process SIGTERM instead, waits for the stand-in to
    have been handed it, and gives back status 1."""
    while True:
        with open(request, "rb") as f:
            words = f.read().split(b"\0")[:-1]
        if not words:
            return
        words = [w.decode() for w in words]
        if words and words[0] == "--":
            words = words[1:]
        contents = os.path.dirname(os.path.dirname(words[0]))
        installer_dat = os.path.join(contents, "Resources", "installer.dat")
        record = {"words": words, "bundle there": os.path.isfile(installer_dat)}
        seen.append(record)
        if stop.get("pid"):
            os.kill(stop["pid"], signal.SIGTERM)
            deadline = time.monotonic() + WAIT
            while not os.path.exists(relayed) and time.monotonic() < deadline:
                time.sleep(0.05)
            record["relayed"] = os.path.exists(relayed)
            record["bundle there after"] = os.path.isfile(installer_dat)
            status = 1
        else:
            run = subprocess.run(words, stdin=subprocess.DEVNULL, capture_output=True,
                                 timeout=WAIT,
                                 env={"PATH": "/usr/bin:/bin", "HOME": home,
                                      "SUDO_UID": str(USER), "SUDO_GID": str(USER)})
            status = run.returncode
            record["output"] = run.stdout.decode(errors="replace") + run.stderr.decode(
                errors="replace")
        record["status"] = status
        with open(reply, "w") as f:
            f.write(f"{status}\n")


def as_user():
    os.setgroups([])
    os.setgid(USER)
    os.setuid(USER)


def main():
    if os.geteuid() != 0:
        print("SKIP: needs root, to stand in for sudo and run as another user")
        return 77
    work = tempfile.mkdtemp(prefix="installer-single-rights-")
    try:
        os.chmod(work, 0o755)
        src = os.path.join(work, "src")
        subprocess.run([sys.executable, os.path.join(EXAMPLES, "make-example"), src],
                       check=True, capture_output=True)
        run = os.path.join(work, "Example.run")
        subprocess.run([MKINSTALLER, "-q", "--single-file", "-o", run, "--steps",
                        "install,finish", "--bundle-version", "1.0", "--identifier",
                        "org.example.rights", "--item", "screensaver", "--domain",
                        "all_users", os.path.join(src, "Example.saver")],
                       check=True, capture_output=True)
        subprocess.run(["chmod", "-R", "a+rX", work], check=True)
        for sub in ("home", "tmp", "runtime"):
            os.makedirs(os.path.join(work, sub))
            os.chown(os.path.join(work, sub), USER, USER)
        runtime = os.path.join(work, "runtime")
        os.chmod(runtime, 0o700)
        # Root's, as a system folder is: the user may not write it.
        root = os.path.join(work, "root")
        os.makedirs(root, mode=0o755)
        root_home = os.path.join(work, "root-home")
        os.makedirs(root_home, mode=0o700)

        bin_dir = os.path.join(work, "bin")
        os.makedirs(bin_dir)
        request = os.path.join(work, "sudo-request")
        reply = os.path.join(work, "sudo-reply")
        for fifo in (request, reply):
            os.mkfifo(fifo)
            os.chmod(fifo, 0o666)
        relayed = os.path.join(work, "relayed")
        sudo = os.path.join(bin_dir, "sudo")
        with open(sudo, "w") as f:
            f.write("#!/bin/sh\n"
                    f"trap 'echo relayed > {relayed}' TERM INT HUP\n"
                    f"printf '%s\\0' \"$@\" > '{request}'\n"
                    f"until read status < '{reply}'; do :; done\n"
                    "exit \"$status\"\n")
        os.chmod(sudo, 0o755)
        os.chmod(work, 0o777)  # for the stand-in's mark
        seen = []
        stop = {}
        server = threading.Thread(target=serve_sudo,
                                  args=(request, reply, root_home, relayed, seen, stop),
                                  daemon=True)
        server.start()
        env = {"PATH": f"{bin_dir}:/usr/bin:/bin", "HOME": os.path.join(work, "home"),
               "TMPDIR": os.path.join(work, "tmp"), "XDG_RUNTIME_DIR": runtime,
               "INSTALLER_ROOT": root, "LANG": "C.UTF-8"}

        def start():
            return subprocess.Popen([run, "--terminal"], stdin=subprocess.PIPE,
                                    stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                    env=env, preexec_fn=as_user)

        def answer(process):
            """Answers Continue and Use sudo; what the run showed. (The stand-in sudo
            may keep the output open until the server has answered it.)"""
            try:
                out = process.communicate(b"\ns\n", timeout=2 * WAIT)[0]
            except subprocess.TimeoutExpired:
                process.kill()
                out = process.communicate()[0]
                check(False, "the single file did not end")
            return out.decode(errors="replace")

        # 1. Installed through sudo.
        first = start()
        shown = answer(first)
        check(len(seen) == 1, f"one run through sudo, not {len(seen)}", shown)
        if seen:
            words = seen[0]["words"]
            program = words[0]
            check(program.startswith(runtime + "/Example.run.")
                  and program.endswith("/Example.app/Contents/MacOS/Installer"),
                  "the run with rights is the unpacked bundle's Installer", program)
            check("--installing" in words, "it goes on past the pages", repr(words))
            check(seen[0]["bundle there"], "the unpacked bundle is there while it runs")
            check(seen[0]["status"] == 1, f"it installed: status {seen[0]['status']}",
                  seen[0].get("output", ""))
        check(first.returncode == 1, f"the single file ends with status 1, not "
              f"{first.returncode}", shown)
        installed = os.path.join(root, "Library", "Screen Savers", "Example.saver")
        check(os.path.isdir(installed) and os.stat(installed).st_uid == 0,
              "installed by root for all users", shown)
        receipt = os.path.join(root, "var", "lib", "installer", "receipts",
                               "org.example.rights", "receipt")
        text = open(receipt, encoding="utf-8").read() if os.path.exists(receipt) else ""
        check(installed in text, "the receipt names what was installed", text)
        check(runtime not in text and "Example.run." not in text,
              "the receipt names nothing of the private folder", text)
        check(os.listdir(runtime) == [], "the private folder is gone",
              repr(os.listdir(runtime)))

        # 2. Stopped while the run with rights goes on.
        second = start()
        stop["pid"] = second.pid
        shown = answer(second)
        check(len(seen) == 2, f"stopped: one run through sudo, not {len(seen) - 1}", shown)
        if len(seen) == 2:
            check(seen[1]["relayed"], "stopped: SIGTERM is handed on to sudo", shown)
            check(seen[1]["bundle there after"],
                  "stopped: the unpacked bundle stays while the run with rights goes on")
        check(second.returncode == -signal.SIGTERM,
              f"stopped: the single file ends by SIGTERM, not {second.returncode}", shown)
        check(os.listdir(runtime) == [], "stopped: the private folder is gone",
              repr(os.listdir(runtime)))
        # Ends the server, whose fifo no one else writes now.
        with open(request, "wb"):
            pass
        server.join(10)
    finally:
        subprocess.run(["rm", "-rf", work])
    if failures:
        print(f"{len(failures)} check(s) failed", file=sys.stderr)
        return 1
    print("all checks passed")
    return 0


if __name__ == "__main__":
    sys.exit(main())
