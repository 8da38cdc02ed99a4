#!/usr/bin/env python3
"""Runs a command as a shell with job control runs a foreground job: in a process group
of its own that holds the terminal, so that Ctrl-Z stops it (a job whose group has no
parent in the session outside it is never stopped). Waits through stops until the
command ends, gives the terminal back and ends with the command's status.

Usage: job_control.py COMMAND [ARG]...
"""
import os
import signal
import sys

signal.signal(signal.SIGTTOU, signal.SIG_IGN)
pid = os.fork()
if pid == 0:
    os.setpgid(0, 0)
    os.tcsetpgrp(0, os.getpgrp())
    signal.signal(signal.SIGTTOU, signal.SIG_DFL)
    os.execv(sys.argv[1], sys.argv[1:])
os.setpgid(pid, pid)
try:
    os.tcsetpgrp(0, pid)
except OSError:
    pass
while True:
    _, status = os.waitpid(pid, os.WUNTRACED)
    if not os.WIFSTOPPED(status):
        break
os.tcsetpgrp(0, os.getpgrp())
sys.exit(os.waitstatus_to_exitcode(status) if not os.WIFSIGNALED(status)
         else 128 + os.WTERMSIG(status))
