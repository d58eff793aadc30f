#!/usr/bin/env python3
"""What the long lists benchmark sees of the window, read from the X server (libX11 through ctypes).

  watch WINDOW X Y W H   prints "SECONDS DIGEST" (wall clock) each time the window's region changes,
                         polling every few milliseconds until the window goes or the process is ended
  thumb WINDOW X Y0 Y1   prints the middle of the longest run of the column X between Y0 and Y1 whose
                         colour is not the column's most common one (a scrollbar's thumb), or nothing
"""
import ctypes
import hashlib
import signal
import sys
import time
from collections import Counter

ALL_PLANES = ctypes.c_ulong(~0 & 0xFFFFFFFFFFFFFFFF)
Z_PIXMAP = 2


class XImage(ctypes.Structure):
    _fields_ = [("width", ctypes.c_int), ("height", ctypes.c_int), ("xoffset", ctypes.c_int),
                ("format", ctypes.c_int), ("data", ctypes.c_void_p), ("byte_order", ctypes.c_int),
                ("bitmap_unit", ctypes.c_int), ("bitmap_bit_order", ctypes.c_int),
                ("bitmap_pad", ctypes.c_int), ("depth", ctypes.c_int), ("bytes_per_line", ctypes.c_int),
                ("bits_per_pixel", ctypes.c_int), ("red_mask", ctypes.c_ulong),
                ("green_mask", ctypes.c_ulong), ("blue_mask", ctypes.c_ulong), ("obdata", ctypes.c_void_p),
                ("create_image", ctypes.c_void_p),
                ("destroy_image", ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p))]


x11 = ctypes.CDLL("libX11.so.6")
x11.XOpenDisplay.restype = ctypes.c_void_p
x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
x11.XGetImage.restype = ctypes.POINTER(XImage)
x11.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                          ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
# A window that goes away mid-read is an X error; the default handler would end the process.
ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)(lambda display, event: 0)
x11.XSetErrorHandler(ERROR_HANDLER)


def grab(display, window, x, y, w, h):
    """The region's pixels as bytes; None when the window can't be read."""
    image = x11.XGetImage(display, window, x, y, w, h, ALL_PLANES, Z_PIXMAP)
    if not image:
        return None
    try:
        return ctypes.string_at(image.contents.data, image.contents.bytes_per_line * h)
    finally:
        image.contents.destroy_image(ctypes.cast(image, ctypes.c_void_p))


def watch(display, window, x, y, w, h):
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(0))
    last = None
    misses = 0
    while misses < 200:
        pixels = grab(display, window, x, y, w, h)
        misses = misses + 1 if pixels is None else 0
        if pixels is not None and pixels != last:
            print(f"{time.time():.4f} {hashlib.sha1(pixels).hexdigest()[:12]}", flush=True)
            last = pixels
        time.sleep(0.004)


def thumb(display, window, x, y0, y1):
    pixels = grab(display, window, x, y0, 1, y1 - y0)
    if pixels is None:
        return
    stride = len(pixels) // (y1 - y0)
    colours = [pixels[i * stride:i * stride + 4] for i in range(y1 - y0)]
    common = Counter(colours).most_common(1)[0][0]
    best, start = (0, 0), None
    for i, colour in enumerate(colours + [common]):
        if colour != common and start is None:
            start = i
        elif colour == common and start is not None:
            best = max(best, (i - start, start))
            start = None
    if best[0] > 0:
        print(y0 + best[1] + best[0] // 2)


def main():
    command, window, *numbers = sys.argv[1:]
    display = x11.XOpenDisplay(None)
    if not display:
        sys.exit("no X display")
    numbers = [int(n) for n in numbers]
    {"watch": watch, "thumb": thumb}[command](display, int(window, 0), *numbers)


main()
