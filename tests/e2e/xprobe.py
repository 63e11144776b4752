#!/usr/bin/python3
"""Looks at and talks to one X window, for the end-to-end tests.

  xprobe.py close WID                      send the window manager's close request
  xprobe.py size WID                       print "WIDTH HEIGHT" of the window
  xprobe.py wait WID SECONDS PROBE...      wait until every probe holds
  xprobe.py hash WID X Y W H               print a digest of a region's pixels
  xprobe.py wait-hash WID SECONDS X Y W H (same|differ) DIGEST
                                           wait until the region's digest is
                                           (or is no longer) the given one
  xprobe.py close-counting WID SECONDS [GATE]
                                           send the close request (then, once
                                           the server has taken it, create the
                                           file GATE); until the window is
                                           gone, print the wall clock time of
                                           every damage that covers all of it,
                                           one a line

A probe is X,Y,RRGGBB (the pixel within 3 per channel of the colour) or
X,Y,!RRGGBB (the pixel more than 3 away from it in some channel).
On a timeout the probes that failed are listed with the colours seen, and
the exit status is 1.
"""
import hashlib
import select
import sys
import time

from Xlib import X, display
from Xlib.ext import damage
from Xlib.protocol import event

TOLERANCE = 3


def open_window(wid):
    d = display.Display()
    return d, d.create_resource_object("window", int(wid, 0))


def grab(window, x, y, w, h):
    """Rows of 0xRRGGBB values; the server gives 32-bit BGRx pixels."""
    image = window.get_image(x, y, w, h, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // h
    rows = []
    for row in range(h):
        base = row * stride
        rows.append([data[base + 4 * i] | data[base + 4 * i + 1] << 8 | data[base + 4 * i + 2] << 16
                     for i in range(w)])
    return rows


def near(a, b):
    return all(abs(((a >> s) & 255) - ((b >> s) & 255)) <= TOLERANCE for s in (16, 8, 0))


def parse_probe(text):
    x, y, colour = text.split(",")
    negate = colour.startswith("!")
    return int(x), int(y), int(colour.lstrip("!"), 16), negate


def check_probes(window, probes):
    failures = []
    for x, y, colour, negate in probes:
        seen = grab(window, x, y, 1, 1)[0][0]
        if near(seen, colour) == negate:
            failures.append("pixel (%d, %d): expected %s%06X, saw %06X"
                            % (x, y, "not " if negate else "", colour, seen))
    return failures


def digest(window, x, y, w, h):
    rows = grab(window, x, y, w, h)
    return hashlib.md5(repr(rows).encode()).hexdigest()


def send_close(d, window):
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    message = event.ClientMessage(window=window, client_type=protocols,
                                  data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    window.send_event(message, event_mask=X.NoEventMask)
    # A round trip, not a flush: a busy server may drop what it has not yet
    # read from a client that has gone, and the request would be lost.
    d.sync()


def close_counting(d, window, limit, gate):
    """Every present of the program damages its whole window."""
    d.damage_query_version()
    window.change_attributes(event_mask=X.StructureNotifyMask)
    window.damage_create(damage.DamageReportRawRectangles)
    send_close(d, window)
    if gate:
        open(gate, "w").close()
    deadline = time.monotonic() + limit
    times = []
    while True:
        while d.pending_events():
            e = d.next_event()
            # The extension registers a copy of its event class, named alike.
            if type(e).__name__ == "DamageNotify":
                area, whole = e.area, e.drawable_geometry
                if (area.x, area.y, area.width, area.height) == (0, 0, whole.width, whole.height):
                    times.append(time.time())
            elif e.type in (X.DestroyNotify, X.UnmapNotify):
                print("".join("%.6f\n" % t for t in times), end="")
                return 0
        remaining = deadline - time.monotonic()
        if remaining <= 0:
            print("the window is still there", file=sys.stderr)
            return 1
        select.select([d], [], [], remaining)


def main(argv):
    command, wid = argv[1], argv[2]
    d, window = open_window(wid)
    if command == "close":
        send_close(d, window)
        return 0
    if command == "close-counting":
        return close_counting(d, window, float(argv[3]), argv[4] if len(argv) > 4 else None)
    if command == "size":
        geometry = window.get_geometry()
        print(geometry.width, geometry.height)
        return 0
    if command == "hash":
        print(digest(window, *map(int, argv[3:7])))
        return 0
    deadline = time.monotonic() + float(argv[3])
    if command == "wait":
        probes = [parse_probe(p) for p in argv[4:]]
        while True:
            failures = check_probes(window, probes)
            if not failures:
                return 0
            if time.monotonic() > deadline:
                print("\n".join(failures), file=sys.stderr)
                return 1
            time.sleep(0.05)
    if command == "wait-hash":
        region = list(map(int, argv[4:8]))
        want_same, reference = argv[8] == "same", argv[9]
        while True:
            seen = digest(window, *region)
            if (seen == reference) == want_same:
                return 0
            if time.monotonic() > deadline:
                print("region %s: digest %s, expected %s %s"
                      % (region, seen, "equal to" if want_same else "different from", reference),
                      file=sys.stderr)
                return 1
            time.sleep(0.05)
    print("unknown command " + command, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv))
