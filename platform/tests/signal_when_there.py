#!/usr/bin/env python3
"""signal_when_there.py PID FILE SIGNAL: waits until FILE is there while process PID runs, sends
PID the signal (a name such as TERM) and waits for the process to end. Every wait is for the state
itself (the folder's creations through inotify, the process's end through a pidfd), a minute at
most. Exit status 0 when the process ended after the signal, 3 when FILE never came (the process
ended first, or a minute passed), 4 when the process still ran a minute after the signal."""
import ctypes
import os
import select
import signal
import sys
import time

IN_CREATE, IN_MOVED_TO = 0x100, 0x80
MINUTE = 60.0


def process_fd(pid):
    try:
        return os.pidfd_open(pid)
    except ProcessLookupError:  # already ended and reaped
        return None


def main():
    pid, path, name = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    libc = ctypes.CDLL(None, use_errno=True)
    notes = libc.inotify_init1(os.O_CLOEXEC)
    # The watch first, then the look: a file made between the two is not missed.
    if notes < 0 or libc.inotify_add_watch(notes, os.path.dirname(os.path.abspath(path)).encode(),
                                           IN_CREATE | IN_MOVED_TO) < 0:
        sys.exit("signal_when_there.py: no inotify watch: " + os.strerror(ctypes.get_errno()))
    ended = process_fd(pid)
    poll = select.poll()
    poll.register(notes, select.POLLIN)
    if ended is not None:
        poll.register(ended, select.POLLIN)
    until = time.monotonic() + MINUTE
    while not os.path.exists(path):
        left = until - time.monotonic()
        if ended is None or left <= 0:
            sys.exit(3)
        for fd, _ in poll.poll(left * 1000):
            if fd == notes:
                os.read(notes, 65536)
            elif not os.path.exists(path):
                sys.exit(3)
    try:
        os.kill(pid, signal.Signals["SIG" + name])
    except ProcessLookupError:  # it ended just after making the file: its status tells
        pass
    if ended is not None and not select.select([ended], [], [], MINUTE)[0]:
        sys.exit(4)


main()
