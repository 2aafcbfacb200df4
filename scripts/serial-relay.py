#!/usr/bin/env python3
# Test aid: two pseudo-terminals, raw and without echo, joined by a relay: what is written to
# one is read from the other. Links them as DIR/NAME_A and DIR/NAME_B (a Wine prefix's
# dosdevices, so that they are two COM ports), and removes the links when it ends, on SIGTERM
# or after LIFETIME seconds at the latest.
#   serial-relay.py DIR NAME_A NAME_B [LIFETIME]
import os
import pty
import select
import signal
import sys
import time
import tty


def main():
    folder, name_a, name_b = sys.argv[1:4]
    lifetime = float(sys.argv[4]) if len(sys.argv) > 4 else 3600
    ends = []
    for name in (name_a, name_b):
        master, slave = pty.openpty()
        tty.setraw(slave)
        link = os.path.join(folder, name)
        if os.path.lexists(link):
            os.remove(link)
        os.symlink(os.ttyname(slave), link)
        ends.append((master, slave, link))

    def stop(*_):
        for _, _, link in ends:
            if os.path.lexists(link):
                os.remove(link)
        sys.exit(0)

    signal.signal(signal.SIGTERM, stop)
    signal.signal(signal.SIGINT, stop)
    deadline = time.monotonic() + lifetime
    other = {ends[0][0]: ends[1][0], ends[1][0]: ends[0][0]}
    while time.monotonic() < deadline:
        ready, _, _ = select.select(list(other), [], [], 1.0)
        for fd in ready:
            try:
                data = os.read(fd, 4096)
            except OSError:
                continue
            view = memoryview(data)
            while view:
                view = view[os.write(other[fd], view):]
    stop()


main()
