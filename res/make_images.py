#!/usr/bin/env python3
"""Draws the program's images into res/: the two arrow-button bitmaps and the
program icon. The outputs are kept in the repository; run this again only to
change them (python3 res/make_images.py).

arrow_left.bmp (bitmap 130) and arrow_right.bmp (bitmap 131) are 72 x 16
pixels, 8 bits per pixel with a 256-entry colour table and no recorded
resolution (which the program reads as 96 dpi). Each holds two 36 x 16 images
side by side: image 0 the pressed button, image 1 the normal one. The arrow is
a stepped wedge seven rows high, its rows flush with the wedge's wide end.

mirovel.ico (icon 101) is a small calendar page at 16 x 16 and 32 x 32.
"""

import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))

IMAGE_W, IMAGE_H = 36, 16
WEDGE_ROWS = (4, 10, 16, 19, 16, 10, 4)  # top to bottom

# Image 1 (normal): wedge in rows 4-10, columns 7-25. Image 0 (pressed): the
# same wedge one pixel right and two down, so the button looks pushed in.
NORMAL_TOP, NORMAL_LEFT, NORMAL_RIGHT = 4, 7, 25
PRESSED_SHIFT_X, PRESSED_SHIFT_Y = 1, 2

ARROWS = {
    # name: (points left, pressed background, normal background)
    "arrow_left.bmp": (True, (149, 149, 149), (195, 195, 195)),
    "arrow_right.bmp": (False, (150, 150, 150), (192, 192, 192)),
}
PRESSED_ARROW = (102, 255, 51)
NORMAL_ARROW = (0, 204, 0)


def wedge_pixels(points_left, top, left, right):
    """The (x, y) of every wedge pixel inside one image."""
    for row, length in enumerate(WEDGE_ROWS):
        if points_left:  # wide end at the right
            xs = range(right - length + 1, right + 1)
        else:            # wide end at the left
            xs = range(left, left + length)
        for x in xs:
            yield x, top + row


def arrow_bitmap(points_left, pressed_bg, normal_bg):
    # Palette indexes: 0, 1 for image 0; 2, 3 for image 1.
    palette = [pressed_bg, PRESSED_ARROW, normal_bg, NORMAL_ARROW]
    width, height = 2 * IMAGE_W, IMAGE_H
    pixels = [[0] * width for _ in range(height)]
    for y in range(height):
        for x in range(IMAGE_W, width):
            pixels[y][x] = 2
    for x, y in wedge_pixels(points_left, NORMAL_TOP + PRESSED_SHIFT_Y,
                             NORMAL_LEFT + PRESSED_SHIFT_X, NORMAL_RIGHT + PRESSED_SHIFT_X):
        pixels[y][x] = 1
    for x, y in wedge_pixels(points_left, NORMAL_TOP, NORMAL_LEFT, NORMAL_RIGHT):
        pixels[y][IMAGE_W + x] = 3
    return bmp8(width, height, palette, pixels)


def bmp8(width, height, palette, pixels):
    stride = (width + 3) & ~3
    table = b"".join(struct.pack("<BBBB", b, g, r, 0) for r, g, b in palette)
    table += b"\0" * (4 * (256 - len(palette)))
    bits = b"".join(bytes(pixels[y]) + b"\0" * (stride - width) for y in reversed(range(height)))
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 8, 0, len(bits), 0, 0, 256, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(bits), 0, 0, offset)
    return header + info + table + bits


# The icon: a white page with a red binding strip, two rings and a grid of
# days, one of them marked.
PAGE_EDGE = (96, 96, 96)
PAGE = (255, 255, 255)
BINDING = (220, 50, 40)
RING = (70, 70, 70)
DAY = (150, 170, 190)
MARKED = (220, 50, 40)


def icon_pixels(size):
    """Rows of (r, g, b, a), top first."""
    k = size // 16
    img = [[(0, 0, 0, 0)] * size for _ in range(size)]

    def fill(x0, y0, x1, y1, colour):
        for y in range(y0, y1):
            for x in range(x0, x1):
                img[y][x] = colour + (255,)

    fill(1 * k, 2 * k, 15 * k, 15 * k, PAGE_EDGE)
    fill(1 * k + 1, 2 * k + 1, 15 * k - 1, 15 * k - 1, PAGE)
    fill(1 * k + 1, 2 * k + 1, 15 * k - 1, 5 * k, BINDING)
    for x in (4 * k, 11 * k):
        fill(x, 1 * k, x + k, 4 * k, RING)
    step = 3 * k
    for row in range(3):
        for col in range(4):
            x = 2 * k + col * step
            y = 6 * k + row * step
            colour = MARKED if (row, col) == (1, 2) else DAY
            fill(x, y, x + 2 * k, y + 2 * k, colour)
    return img


def icon_image(size):
    rows = icon_pixels(size)
    xor = b"".join(struct.pack("<BBBB", b, g, r, a) for row in reversed(rows) for r, g, b, a in row)
    mask_stride = ((size + 31) // 32) * 4
    mask = bytearray()
    for row in reversed(rows):
        line = bytearray(mask_stride)
        for x, (_, _, _, a) in enumerate(row):
            if a == 0:
                line[x // 8] |= 0x80 >> (x % 8)
        mask += line
    info = struct.pack("<IiiHHIIiiII", 40, size, 2 * size, 1, 32, 0, len(xor) + len(mask), 0, 0, 0, 0)
    return info + xor + bytes(mask)


def ico(sizes):
    images = [icon_image(s) for s in sizes]
    data = struct.pack("<HHH", 0, 1, len(images))
    offset = 6 + 16 * len(images)
    for size, image in zip(sizes, images):
        data += struct.pack("<BBBBHHII", size, size, 0, 0, 1, 32, len(image), offset)
        offset += len(image)
    return data + b"".join(images)


def write(name, data):
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


def main():
    for name, (points_left, pressed_bg, normal_bg) in ARROWS.items():
        write(name, arrow_bitmap(points_left, pressed_bg, normal_bg))
    write("mirovel.ico", ico((16, 32)))


if __name__ == "__main__":
    main()
