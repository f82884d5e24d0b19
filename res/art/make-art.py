#!/usr/bin/env python3
"""Draws the program's pictures in the classic 16-colour palette and writes
them beside res/zandrel.qrc: toolbar.bmp, icon128.png and splash.bmp, and the
icon in the sizes the desktop's icon theme takes into res/icons.

Pixels, the BMP and the PNG writers are plain Python; only the splash text is
rasterised by ImageMagick's convert (with the Liberation fonts). The outputs
are committed, so building the program needs neither."""

import os
import re
import struct
import subprocess
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))
OUT = os.path.dirname(HERE)

# The 16 colours of the classic Windows palette, in their usual order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x80, 0x00, 0x00), (0x00, 0x80, 0x00), (0x80, 0x80, 0x00),
    (0x00, 0x00, 0x80), (0x80, 0x00, 0x80), (0x00, 0x80, 0x80), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0xFF, 0x00, 0x00), (0x00, 0xFF, 0x00), (0xFF, 0xFF, 0x00),
    (0x00, 0x00, 0xFF), (0xFF, 0x00, 0xFF), (0x00, 0xFF, 0xFF), (0xFF, 0xFF, 0xFF),
]
(BLACK, MAROON, GREEN, OLIVE, NAVY, PURPLE, TEAL, SILVER,
 GRAY, RED, LIME, YELLOW, BLUE, FUCHSIA, AQUA, WHITE) = range(16)

# Letters of the pixel maps below.
LEGEND = {
    '.': None, 'k': BLACK, 'm': MAROON, 'G': GREEN, 'o': OLIVE, 'n': NAVY, 'p': PURPLE,
    't': TEAL, 's': SILVER, 'g': GRAY, 'r': RED, 'l': LIME, 'y': YELLOW, 'b': BLUE,
    'f': FUCHSIA, 'c': AQUA, 'w': WHITE,
}


class Canvas:
    def __init__(self, width, height, colour):
        self.width, self.height = width, height
        self.pixels = [colour] * (width * height)

    def put(self, x, y, colour):
        if 0 <= x < self.width and 0 <= y < self.height:
            self.pixels[y * self.width + x] = colour

    def get(self, x, y):
        return self.pixels[y * self.width + x]

    def fill(self, x0, y0, x1, y1, colour):
        """Fills the rectangle with corners (x0, y0) and (x1, y1), both included."""
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.put(x, y, colour)

    def frame(self, x0, y0, x1, y1, colour):
        self.fill(x0, y0, x1, y0, colour)
        self.fill(x0, y1, x1, y1, colour)
        self.fill(x0, y0, x0, y1, colour)
        self.fill(x1, y0, x1, y1, colour)

    def bevel(self, x0, y0, x1, y1, light, dark):
        self.fill(x0, y0, x1, y0, light)
        self.fill(x0, y0, x0, y1, light)
        self.fill(x0, y1, x1, y1, dark)
        self.fill(x1, y0, x1, y1, dark)

    def draw_map(self, rows, x0, y0, scale=1, only=None):
        """Draws a pixel map of LEGEND letters; '.' leaves the canvas alone.
        only, when given, replaces every drawn colour (for shadows)."""
        for y, row in enumerate(rows):
            for x, letter in enumerate(row):
                colour = LEGEND[letter]
                if colour is not None:
                    self.fill(x0 + x * scale, y0 + y * scale, x0 + x * scale + scale - 1,
                              y0 + y * scale + scale - 1, colour if only is None else only)

    def draw_mask(self, mask, x0, y0, colour):
        """Blends a coverage mask (0..255) in colour over the canvas, picking
        for every pixel the palette colour nearest to the blend among the
        colour, the pixel's own colour and the two greys."""
        width, height, coverage = mask
        for y in range(height):
            for x in range(width):
                a = coverage[y * width + x] / 255.0
                if a < 0.08 or not (0 <= x0 + x < self.width and 0 <= y0 + y < self.height):
                    continue
                under = self.get(x0 + x, y0 + y)
                blend = [a * f + (1 - a) * b for f, b in zip(PALETTE[colour], PALETTE[under])]
                choices = {colour, under, SILVER, GRAY}
                self.put(x0 + x, y0 + y, min(choices, key=lambda c: distance(PALETTE[c], blend)))


def distance(p, q):
    return sum((a - b) ** 2 for a, b in zip(p, q))


def check_map(rows, width, height, name):
    assert len(rows) == height, (name, len(rows))
    for row in rows:
        assert len(row) == width, (name, row)


def text_mask(text, font, points):
    """Rasterises text with ImageMagick; returns (width, height, coverage),
    cropped to the ink."""
    pgm = subprocess.run(
        ['convert', '-background', 'black', '-fill', 'white', '-font', font,
         '-pointsize', str(points), 'label:' + text, '-trim', '+repage', '-depth', '8', 'pgm:-'],
        check=True, capture_output=True).stdout
    header = re.match(rb'P5\s+(\d+)\s+(\d+)\s+255\s', pgm)
    width, height = int(header.group(1)), int(header.group(2))
    return width, height, list(pgm[header.end():header.end() + width * height])


def write_bmp4(path, canvas):
    """Uncompressed 4 bits per pixel, 16-entry colour table, rows bottom-up."""
    row_bytes = ((canvas.width + 7) // 8) * 4
    rows = []
    for y in range(canvas.height - 1, -1, -1):
        row = bytearray(row_bytes)
        for x in range(canvas.width):
            row[x // 2] |= canvas.get(x, y) << (0 if x % 2 else 4)
        rows.append(bytes(row))
    table = b''.join(bytes((b, g, r, 0)) for r, g, b in PALETTE)
    offset = 14 + 40 + len(table)
    size = offset + row_bytes * canvas.height
    header = struct.pack('<2sIHHI', b'BM', size, 0, 0, offset)
    info = struct.pack('<IiiHHIIiiII', 40, canvas.width, canvas.height, 1, 4, 0,
                       row_bytes * canvas.height, 2835, 2835, 16, 16)
    with open(path, 'wb') as out:
        out.write(header + info + table + b''.join(rows))


def write_png4(path, canvas, transparent):
    """Palette PNG, 4 bits per pixel; the palette entry transparent is see-through."""
    def chunk(kind, data):
        return struct.pack('>I', len(data)) + kind + data + \
            struct.pack('>I', zlib.crc32(kind + data) & 0xFFFFFFFF)
    raw = bytearray()
    for y in range(canvas.height):
        raw.append(0)
        for x in range(0, canvas.width, 2):
            right = canvas.get(x + 1, y) if x + 1 < canvas.width else 0
            raw.append(canvas.get(x, y) << 4 | right)
    ihdr = struct.pack('>IIBBBBB', canvas.width, canvas.height, 4, 3, 0, 0, 0)
    plte = b''.join(bytes(c) for c in PALETTE)
    trns = bytes(0 if i == transparent else 255 for i in range(transparent + 1))
    with open(path, 'wb') as out:
        out.write(b'\x89PNG\r\n\x1a\n' + chunk(b'IHDR', ihdr) + chunk(b'PLTE', plte) +
                  chunk(b'tRNS', trns) + chunk(b'IDAT', zlib.compress(bytes(raw), 9)) +
                  chunk(b'IEND', b''))


# Toolbar buttons, 16x15 each, on the button face colour (silver):
# New, Open, Save, Print, About, context help.
BUTTONS = [
    [  # New: a blank page with its top right corner folded
        '................',
        '...kkkkkkkk.....',
        '...kwwwwwwkk....',
        '...kwwwwwwkwk...',
        '...kwwwwwwkwwk..',
        '...kwwwwwwkkkkk.',
        '...kwwwwwwwwwwk.',
        '...kwwwwwwwwwwk.',
        '...kwwwwwwwwwwk.',
        '...kwwwwwwwwwwk.',
        '...kwwwwwwwwwwk.',
        '...kwwwwwwwwwwk.',
        '...kwwwwwwwwwwk.',
        '...kkkkkkkkkkkk.',
        '................',
    ],
    [  # Open: a folder with its front flap opened
        '................',
        '................',
        '..........kkk...',
        '.........k...k.k',
        '..kkkk.......kkk',
        '.kwyywk.....kkkk',
        '.kyyyyykkkkkk...',
        '.kyyyyyyyyyyk...',
        '.kyyykkkkkkkkkkk',
        '.kyykoooooooooko',
        '.kykoooooooooko.',
        '.kkoooooooooko..',
        '.kkkkkkkkkkkk...',
        '................',
        '................',
    ],
    [  # Save: a floppy disk
        '................',
        '.kkkkkkkkkkkkkk.',
        '.knkwwwwwwwwknk.',
        '.knkwwwwwwwwkkk.',
        '.knkwggggggwknk.',
        '.knkwwwwwwwwknk.',
        '.knkwggggggwknk.',
        '.knkwwwwwwwwknk.',
        '.knnkkkkkkkknnk.',
        '.knnnnnnnnnnnnk.',
        '.knnnsssssssnnk.',
        '.knnnsknsssnnnk.',
        '.knnnsknsssnnnk.',
        '.kkkkkkkkkkkkkk.',
        '................',
    ],
    [  # Print: a printer with a printed sheet
        '................',
        '....kkkkkkkk....',
        '....kwwwwwwk....',
        '....kwkkkkwk....',
        '....kwwwwwwk....',
        '....kwkkkwwk....',
        '..kkkkkkkkkkkk..',
        '.kwwwwwwwwwwwwk.',
        '.kwssssssssllsk.',
        '.kwsssssssssssk.',
        '.kggggggggggggk.',
        '.kkkkkkkkkkkkkk.',
        '..kwwwwwwwwwwk..',
        '..kkkkkkkkkkkk..',
        '................',
    ],
    [  # About: an information sign
        '................',
        '.....kkkkk......',
        '...kkbbbbbkk....',
        '..kbbbbwbbbbk...',
        '..kbbbwwwbbbbk..',
        '.kbbbbbwbbbbbk..',
        '.kbbbbbbbbbbbk..',
        '.kbbbbwwwbbbbk..',
        '.kbbbbbwwbbbbk..',
        '.kbbbbbwwbbbbk..',
        '..kbbbbwwbbbk...',
        '..kbbbwwwwbbk...',
        '...kkbbbbbkk....',
        '.....kkkkk......',
        '................',
    ],
    [  # Context help: the arrow pointer with a question mark
        'k.........nnnn..',
        'kk.......nn..nn.',
        'kwk..........nn.',
        'kwwk........nn..',
        'kwwwk......nn...',
        'kwwwwk.....nn...',
        'kwwwwwk.........',
        'kwwwwwwk...nn...',
        'kwwwwkkkk.......',
        'kwkwwk..........',
        'kk.kwwk.........',
        'k..kwwk.........',
        '....kwwk........',
        '....kwwk........',
        '.....kk.........',
    ],
]

# The program's icon, 32x32: an address book with a spiral binding, an
# index card on its cover and coloured tabs. 'f' is see-through.
ICON = [
    'ffffffffffffffffffffffffffffffff',
    'ffffffffffffffffffffffffffffffff',
    'fffffkkkkkkkkkkkkkkkkkkkkkkkffff',
    'fffffkbbbbbbbbbbbbbbbbbbbbnkffff',
    'fffskkbcbbbbbbbbbbbbbbbbbbnkkkff',
    'ffswgkbbbbbbbbbbbbbbbbbbbbnkrkff',
    'fffggkbbbbbbbbbbbbbbbbbbbbnkrkff',
    'fffffkbbkkkkkkkkkkkkkkkkkbnkrkff',
    'fffffkbbkwwwwwwwwwwwwwwwkbnkkkff',
    'fffskkbbkwwwnnwwwkkkkkkwkbnkkkff',
    'ffswgkbbkwwnnnnwwwwwwwwwkbnkykff',
    'fffggkbbkwwnnnnwwkkkkwwwkbnkykff',
    'fffffkbbkwwwnnwwwwwwwwwwkbnkykff',
    'fffffkbbkwwnnnnwwkkkkkwwkbnkkkff',
    'fffskkbbkwnnnnnnwwwwwwwwkbnkffff',
    'ffswgkbbkwnnnnnnwwwwwwwwkbnkkkff',
    'fffggkbbkwwwwwwwwwwwwwwwkbnklkff',
    'fffffkbbkwgggggggggggggwkbnklkff',
    'fffffkbbkwwwwwwwwwwwwwwwkbnklkff',
    'fffskkbbkwgggggggggwwwwwkbnkkkff',
    'ffswgkbbkwwwwwwwwwwwwwwwkbnkffff',
    'fffggkbbkkkkkkkkkkkkkkkkkbnkffff',
    'fffffkbbbbbbbbbbbbbbbbbbbbnkffff',
    'fffffkbbbbbbbbbbbbbbbbbbbbnkffff',
    'fffskkbbbbbbbbbbbbbbbbbbbbnkffff',
    'ffswgkbbbbbbbbbbbbbbbbbbbbnkffff',
    'fffggkbbbbbbbbbbbbbbbbbbbbnkffff',
    'fffffknnnnnnnnnnnnnnnnnnnnnkffff',
    'fffffkkkkkkkkkkkkkkkkkkkkkkkffff',
    'ffffffkwwwwwwwwwwwwwwwwwwwwkffff',
    'ffffffkkkkkkkkkkkkkkkkkkkkkkffff',
    'ffffffffffffffffffffffffffffffff',
]


def make_toolbar():
    canvas = Canvas(96, 15, SILVER)
    for i, rows in enumerate(BUTTONS):
        check_map(rows, 16, 15, 'button %d' % i)
        canvas.draw_map(rows, i * 16, 0)
    write_bmp4(os.path.join(OUT, 'toolbar.bmp'), canvas)


def make_icon():
    rows = ICON
    check_map(rows, 32, 32, 'icon')
    canvas = Canvas(32, 32, FUCHSIA)
    canvas.draw_map([row.replace('f', '.') for row in rows], 0, 0)
    write_png4(os.path.join(OUT, 'icon128.png'), canvas, FUCHSIA)
    os.makedirs(os.path.join(OUT, 'icons'), exist_ok=True)
    for size in ICON_SIZES:
        write_png4(os.path.join(OUT, 'icons', 'zandrel-%d.png' % size), scaled(canvas, size),
                   FUCHSIA)


# Sizes of the installed icons; the pixels grow without smoothing.
ICON_SIZES = [32, 48, 64, 128, 256]


def scaled(canvas, size):
    out = Canvas(size, size, FUCHSIA)
    for y in range(size):
        for x in range(size):
            out.put(x, y, canvas.get(x * canvas.width // size, y * canvas.height // size))
    return out


FONTS = '/usr/share/fonts/truetype/liberation/'


def make_splash():
    width, height = 520, 317
    canvas = Canvas(width, height, WHITE)
    split = 184

    # Left: the icon, large, on teal.
    canvas.fill(0, 0, split - 1, height - 1, TEAL)
    art = [row.replace('f', '.') for row in ICON]
    scale = 5
    left, top = (split - 32 * scale) // 2, (height - 32 * scale) // 2
    canvas.draw_map(art, left + 6, top + 6, scale, only=BLACK)
    canvas.draw_map(art, left, top, scale)
    canvas.fill(split, 0, split, height - 1, NAVY)

    # Right: the name, a rule, the line under it and the version.
    name = text_mask('Zandrel', FONTS + 'LiberationSerif-BoldItalic.ttf', 88)
    x, y = split + 1 + (width - split - 1 - name[0]) // 2, 88
    canvas.draw_mask(name, x + 4, y + 4, SILVER)
    canvas.draw_mask(name, x, y, NAVY)
    rule = y + name[1] + 18
    canvas.fill(x, rule, x + name[0], rule + 2, NAVY)
    canvas.fill(x, rule + 3, x + name[0], rule + 3, TEAL)
    subtitle = text_mask('Contact list', FONTS + 'LiberationSans-Bold.ttf', 40)
    canvas.draw_mask(subtitle, x + 2, rule + 22, TEAL)
    version = text_mask('v1.1', FONTS + 'LiberationSans-Regular.ttf', 20)
    canvas.draw_mask(version, width - 26 - version[0], height - 22 - version[1], GRAY)

    # A raised frame, since the window has no border of its own.
    canvas.frame(0, 0, width - 1, height - 1, BLACK)
    canvas.bevel(1, 1, width - 2, height - 2, WHITE, GRAY)
    write_bmp4(os.path.join(OUT, 'splash.bmp'), canvas)


if __name__ == '__main__':
    make_toolbar()
    make_icon()
    make_splash()
