#!/usr/bin/python3
"""The window of a program on a private X server, seen from outside as a
user would: wait until a top-level window whose title starts with a text is
mapped, ask it to close as the title bar's close button does
(WM_DELETE_WINDOW), or save the screen as PNG. Debian's python3-xlib.

  x11_window.py wait TITLE SECONDS      prints the window id and its title
  x11_window.py close WINDOW-ID         sends the close request
  x11_window.py shot FILE.png [WINDOW-ID]  the screen, or one window
"""
import struct
import sys
import time
import zlib

from Xlib import X, display, protocol


def windows(d):
    pending = [d.screen().root]
    while pending:
        w = pending.pop()
        try:
            children = w.query_tree().children
        except Exception:
            continue
        for child in children:
            yield child
            pending.append(child)


def title_of(d, w):
    try:
        net = w.get_full_property(d.intern_atom("_NET_WM_NAME"), d.intern_atom("UTF8_STRING"))
        if net is not None:
            return net.value.decode("utf-8", "replace")
        name = w.get_wm_name()
        if isinstance(name, bytes):
            return name.decode("latin-1")
        return name
    except Exception:
        return None


def wait(prefix, seconds):
    d = display.Display()
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        for w in windows(d):
            title = title_of(d, w)
            if title and title.startswith(prefix):
                try:
                    if w.get_attributes().map_state == X.IsViewable:
                        print("0x%x %s" % (w.id, title))
                        return 0
                except Exception:
                    pass
        time.sleep(0.05)
    print("no window titled '%s...' within %s s" % (prefix, seconds), file=sys.stderr)
    return 1


def close(window_id):
    d = display.Display()
    w = d.create_resource_object("window", int(window_id, 0))
    protocols = d.intern_atom("WM_PROTOCOLS")
    delete = d.intern_atom("WM_DELETE_WINDOW")
    event = protocol.event.ClientMessage(window=w, client_type=protocols,
                                         data=(32, [delete, X.CurrentTime, 0, 0, 0]))
    w.send_event(event, event_mask=X.NoEventMask)
    d.flush()
    return 0


def png(path, width, height, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)
    raw = b"".join(b"\0" + row for row in rows)
    with open(path, "wb") as out:
        out.write(b"\x89PNG\r\n\x1a\n")
        out.write(chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)))
        out.write(chunk(b"IDAT", zlib.compress(raw, 9)))
        out.write(chunk(b"IEND", b""))


def shot(path, window_id=None):
    d = display.Display()
    root = d.screen().root
    if window_id:
        w = d.create_resource_object("window", int(window_id, 0))
        geometry = w.get_geometry()
        origin = root.translate_coords(w, 0, 0)
        x, y, width, height = origin.x, origin.y, geometry.width, geometry.height
    else:
        geometry = root.get_geometry()
        x, y, width, height = 0, 0, geometry.width, geometry.height
    image = root.get_image(x, y, width, height, X.ZPixmap, 0xFFFFFFFF)
    data = image.data
    stride = len(data) // height
    rows = []
    for row in range(height):
        line = data[row * stride: row * stride + width * 4]
        # 32-bit BGRX pixels of a 24-bit screen.
        rgb = bytearray(width * 3)
        rgb[0::3] = line[2::4]
        rgb[1::3] = line[1::4]
        rgb[2::3] = line[0::4]
        rows.append(bytes(rgb))
    png(path, width, height, rows)
    return 0


def main(argv):
    if len(argv) >= 3 and argv[0] == "wait":
        return wait(argv[1], float(argv[2]))
    if len(argv) == 2 and argv[0] == "close":
        return close(argv[1])
    if len(argv) in (2, 3) and argv[0] == "shot":
        return shot(*argv[1:])
    print(__doc__, file=sys.stderr)
    return 2


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
