#!/usr/bin/env python3
"""Runs a command in a pseudo-terminal of its own and plays a short dialogue with it:

    in_pty.py EXPECT KEYS [EXPECT KEYS ...] -- COMMAND...

For each pair, waits (up to 20 seconds) until the output so far holds EXPECT, then types
KEYS ("\\r" for Return). Ends the command when the dialogue is over. Exit status 0 when
every EXPECT was seen; otherwise 1, with the output so far."""
import os
import pty
import select
import signal
import sys
import time


def main():
    args = sys.argv[1:]
    split = args.index("--")
    pairs, command = args[:split], args[split + 1:]
    pid, fd = pty.fork()
    if pid == 0:
        os.environ["TERM"] = "xterm"
        os.execvp(command[0], command)
    output = b""
    ok = True
    for expect, keys in zip(pairs[0::2], pairs[1::2]):
        deadline = time.time() + 20
        while expect.encode() not in output and time.time() < deadline:
            ready, _, _ = select.select([fd], [], [], 0.1)
            if not ready:
                continue
            try:
                data = os.read(fd, 4096)
            except OSError:
                data = b""
            if not data:
                break
            output += data
        if expect.encode() not in output:
            print(f"FAIL: the terminal never showed {expect!r}", file=sys.stderr)
            ok = False
            break
        os.write(fd, keys.encode().decode("unicode_escape").encode())
    os.kill(pid, signal.SIGTERM)
    os.waitpid(pid, 0)
    if not ok:
        print(output.decode(errors="replace"), file=sys.stderr)
    return 0 if ok else 1


sys.exit(main())
