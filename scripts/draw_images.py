#!/usr/bin/env python3
"""Draws the program's button pictures and icons (resources/images/<id>.png).

Every picture is drawn here from a few shapes in unit coordinates (0..1 across the picture,
y down), rasterised with 4 x 4 samples a pixel, at the sizes the toolbars ask for: 16 and 24
pixels. Run it after changing a drawing; the PNG files are kept in the tree.

Usage: scripts/draw_images.py [OUTPUT_FOLDER]  (default: resources/images of this checkout)
"""

import math
import pathlib
import struct
import sys
import zlib

SAMPLES = 4


def write_png(path, size, pixels):
    """pixels: rows of (r, g, b, a) tuples, top row first."""
    raw = b"".join(b"\0" + bytes(v for p in row for v in p) for row in pixels)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", size, size, 8, 6, 0, 0, 0)
    path.write_bytes(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
                     + chunk(b"IEND", b""))


class Canvas:
    def __init__(self, size):
        self.size = size
        self.rgba = [[(0.0, 0.0, 0.0, 0.0)] * size for _ in range(size)]

    def _cover(self, inside):
        """Pixel coverage (0..1) of a shape given by a test on unit coordinates."""
        n = self.size
        cover = [[0.0] * n for _ in range(n)]
        step = 1.0 / (n * SAMPLES)
        for y in range(n):
            for x in range(n):
                hits = 0
                for sy in range(SAMPLES):
                    for sx in range(SAMPLES):
                        u = (x * SAMPLES + sx + 0.5) * step
                        v = (y * SAMPLES + sy + 0.5) * step
                        hits += inside(u, v)
                cover[y][x] = hits / (SAMPLES * SAMPLES)
        return cover

    def _paint(self, cover, colour, opacity=1.0):
        r, g, b = colour
        for y in range(self.size):
            for x in range(self.size):
                a = cover[y][x] * opacity
                if a <= 0:
                    continue
                dr, dg, db, da = self.rgba[y][x]
                out = a + da * (1 - a)
                blend = lambda s, d: (s * a + d * da * (1 - a)) / out
                self.rgba[y][x] = (blend(r, dr), blend(g, dg), blend(b, db), out)

    def polygon(self, points, colour, opacity=1.0):
        def inside(u, v):
            hit = False
            j = len(points) - 1
            for i, (xi, yi) in enumerate(points):
                xj, yj = points[j]
                if (yi > v) != (yj > v) and u < (xj - xi) * (v - yi) / (yj - yi) + xi:
                    hit = not hit
                j = i
            return hit
        self._paint(self._cover(inside), colour, opacity)

    def rect(self, left, top, right, bottom, colour, opacity=1.0):
        self.polygon([(left, top), (right, top), (right, bottom), (left, bottom)], colour, opacity)

    def ellipse(self, cx, cy, rx, ry, colour, opacity=1.0):
        self._paint(self._cover(lambda u, v: ((u - cx) / rx) ** 2 + ((v - cy) / ry) ** 2 <= 1), colour, opacity)

    def ring(self, cx, cy, radius, width, colour, start=0.0, end=360.0):
        """An arc of a ring; angles in degrees, counter-clockwise from the right, y up."""
        def inside(u, v):
            d = math.hypot(u - cx, v - cy)
            if abs(d - radius) > width / 2:
                return False
            angle = math.degrees(math.atan2(cy - v, u - cx)) % 360
            return start <= angle <= end if start <= end else angle >= start or angle <= end
        self._paint(self._cover(inside), colour)

    def line(self, x0, y0, x1, y1, width, colour, opacity=1.0):
        dx, dy = x1 - x0, y1 - y0
        length = math.hypot(dx, dy) or 1
        nx, ny = -dy / length * width / 2, dx / length * width / 2
        ex, ey = dx / length * width / 2, dy / length * width / 2
        self.polygon([(x0 + nx - ex, y0 + ny - ey), (x1 + nx + ex, y1 + ny + ey),
                      (x1 - nx + ex, y1 - ny + ey), (x0 - nx - ex, y0 - ny - ey)], colour, opacity)

    def dashed(self, x0, y0, x1, y1, width, colour, dashes=4):
        for i in range(dashes):
            a, b = i / dashes, (i + 0.5) / dashes
            self.line(x0 + (x1 - x0) * a, y0 + (y1 - y0) * a, x0 + (x1 - x0) * b, y0 + (y1 - y0) * b, width, colour)

    def pixels(self):
        return [[tuple(int(round(c * 255)) for c in (r / 255, g / 255, b / 255)) + (int(round(a * 255)),)
                 for (r, g, b, a) in row] for row in self.rgba]


INK = (40, 40, 48)
RED = (200, 48, 40)
BLUE = (40, 96, 200)
GREEN = (40, 150, 60)
YELLOW = (236, 196, 64)
GREY = (150, 150, 156)
WHITE = (255, 255, 255)
SKY = (150, 190, 235)
WOOD = (200, 150, 90)

# The cube of the style and view pictures, seen from above, front-left.
T = [(0.5, 0.1), (0.9, 0.3), (0.5, 0.5), (0.1, 0.3)]
B = [(0.5, 0.5), (0.9, 0.7), (0.5, 0.9), (0.1, 0.7)]
TOP = [T[0], T[1], T[2], T[3]]
FRONT_LEFT = [T[3], T[2], B[2], B[3]]
FRONT_RIGHT = [T[2], T[1], B[1], B[2]]
BACK_LEFT = [T[3], T[0], B[0], B[3]]
BACK_RIGHT = [T[0], T[1], B[1], B[0]]
VISIBLE_EDGES = [(T[0], T[1]), (T[1], T[2]), (T[2], T[3]), (T[3], T[0]), (T[1], B[1]), (T[2], B[2]),
                 (T[3], B[3]), (B[1], B[2]), (B[2], B[3])]
HIDDEN_EDGES = [(T[0], B[0]), (B[0], B[1]), (B[0], B[3])]


def edges(c, pairs, width, colour):
    for (a, b) in pairs:
        c.line(a[0], a[1], b[0], b[1], width, colour)


def cube(c, faces, edge_width, hidden=None):
    for face, colour, opacity in faces:
        c.polygon(face, colour, opacity)
    if hidden == "solid":
        edges(c, HIDDEN_EDGES, edge_width, INK)
    elif hidden == "dashed":
        for (a, b) in HIDDEN_EDGES:
            c.dashed(a[0], a[1], b[0], b[1], edge_width, INK, 3)
    elif hidden == "faint":
        for (a, b) in HIDDEN_EDGES:
            c.line(a[0], a[1], b[0], b[1], edge_width, GREY)
    edges(c, VISIBLE_EDGES, edge_width, INK)


def shaded_faces(top, left, right, opacity=1.0):
    return [(TOP, top, opacity), (FRONT_LEFT, left, opacity), (FRONT_RIGHT, right, opacity)]


def magnifier(c, w, cx=0.42, cy=0.42, r=0.26):
    c.ellipse(cx, cy, r, r, SKY, 0.6)
    c.ring(cx, cy, r, w, INK)
    c.line(cx + r * 0.7, cy + r * 0.7, 0.9, 0.9, w * 1.6, INK)


def arrow_head(c, tip, direction, size, colour):
    dx, dy = direction
    n = math.hypot(dx, dy)
    dx, dy = dx / n, dy / n
    back = (tip[0] - dx * size, tip[1] - dy * size)
    c.polygon([tip, (back[0] - dy * size * 0.7, back[1] + dx * size * 0.7),
               (back[0] + dy * size * 0.7, back[1] - dx * size * 0.7)], colour)


def draw_open(c, w):
    c.polygon([(0.05, 0.25), (0.35, 0.25), (0.42, 0.33), (0.85, 0.33), (0.85, 0.85), (0.05, 0.85)], WOOD)
    c.polygon([(0.2, 0.45), (0.98, 0.45), (0.85, 0.85), (0.05, 0.85)], YELLOW)


def draw_print(c, w):
    c.rect(0.25, 0.08, 0.75, 0.45, WHITE)
    edges(c, [((0.25, 0.08), (0.75, 0.08)), ((0.25, 0.08), (0.25, 0.45)), ((0.75, 0.08), (0.75, 0.45))], w, INK)
    c.rect(0.05, 0.4, 0.95, 0.78, GREY)
    c.rect(0.25, 0.62, 0.75, 0.95, WHITE)
    edges(c, [((0.25, 0.62), (0.25, 0.95)), ((0.25, 0.95), (0.75, 0.95)), ((0.75, 0.95), (0.75, 0.62))], w, INK)
    c.rect(0.75, 0.48, 0.88, 0.55, GREEN)


def draw_info(c, w):
    c.ellipse(0.5, 0.5, 0.45, 0.45, BLUE)
    c.rect(0.42, 0.42, 0.58, 0.8, WHITE)
    c.ellipse(0.5, 0.26, 0.09, 0.09, WHITE)


def draw_orbit(c, w):
    c.ellipse(0.5, 0.5, 0.16, 0.16, SKY)
    c.ring(0.5, 0.5, 0.36, w * 1.3, RED, 120, 20)
    arrow_head(c, (0.86, 0.36), (0.2, -1.0), 0.2, RED)


def draw_pan(c, w):
    c.line(0.5, 0.15, 0.5, 0.85, w * 1.4, BLUE)
    c.line(0.15, 0.5, 0.85, 0.5, w * 1.4, BLUE)
    for tip, d in (((0.5, 0.03), (0, -1)), ((0.5, 0.97), (0, 1)), ((0.03, 0.5), (-1, 0)), ((0.97, 0.5), (1, 0))):
        arrow_head(c, tip, d, 0.2, BLUE)


def draw_zoom(c, w):
    magnifier(c, w)
    c.line(0.3, 0.42, 0.54, 0.42, w, INK)
    c.line(0.42, 0.3, 0.42, 0.54, w, INK)


def draw_zoom_window(c, w):
    for (a, b) in (((0.05, 0.05), (0.6, 0.05)), ((0.6, 0.05), (0.6, 0.6)), ((0.6, 0.6), (0.05, 0.6)),
                   ((0.05, 0.6), (0.05, 0.05))):
        c.dashed(a[0], a[1], b[0], b[1], w, BLUE, 3)
    magnifier(c, w, 0.55, 0.55, 0.2)


def draw_zoom_extents(c, w):
    magnifier(c, w, 0.45, 0.45, 0.2)
    for x, y, dx, dy in ((0.05, 0.05, 1, 1), (0.95, 0.05, -1, 1), (0.05, 0.95, 1, -1)):
        c.line(x, y, x + dx * 0.25, y, w, RED)
        c.line(x, y, x, y + dy * 0.25, w, RED)


def draw_previous(c, w):
    c.ring(0.55, 0.55, 0.3, w * 1.3, GREEN, 270, 150)
    arrow_head(c, (0.12, 0.42), (-0.4, 1.0), 0.22, GREEN)


def draw_walk(c, w):
    c.ellipse(0.33, 0.62, 0.13, 0.22, INK)
    c.ellipse(0.33, 0.92, 0.09, 0.06, INK)
    c.ellipse(0.67, 0.3, 0.13, 0.22, INK)
    c.ellipse(0.67, 0.6, 0.09, 0.06, INK)


def draw_look_around(c, w):
    c.ellipse(0.5, 0.5, 0.46, 0.28, WHITE)
    c.ellipse(0.5, 0.5, 0.2, 0.2, BLUE)
    c.ellipse(0.5, 0.5, 0.09, 0.09, INK)
    c.line(0.04, 0.5, 0.5, 0.2, w, INK)
    c.line(0.5, 0.2, 0.96, 0.5, w, INK)
    c.line(0.04, 0.5, 0.5, 0.8, w, INK)
    c.line(0.5, 0.8, 0.96, 0.5, w, INK)


def draw_xray(c, w):
    cube(c, shaded_faces(SKY, SKY, SKY, 0.45), w, "faint")


def draw_back_edges(c, w):
    cube(c, shaded_faces(WHITE, WHITE, WHITE), w, "dashed")


def draw_wireframe(c, w):
    cube(c, [], w, "solid")


def draw_hidden_line(c, w):
    cube(c, shaded_faces(WHITE, WHITE, WHITE), w)


def draw_shaded(c, w):
    cube(c, shaded_faces((120, 170, 230), (70, 120, 200), (40, 80, 160)), w)


def draw_textured(c, w):
    cube(c, shaded_faces((230, 170, 110), (200, 120, 70), (160, 90, 50)), w)
    for (a, b) in ((T[3], T[1]), (T[0], T[2])):
        c.line(a[0], a[1], b[0], b[1], w * 0.6, (120, 60, 30))
    c.line(0.3, 0.4, 0.3, 0.8, w * 0.6, (120, 60, 30))
    c.line(0.7, 0.4, 0.7, 0.8, w * 0.6, (120, 60, 30))


def draw_monochrome(c, w):
    cube(c, shaded_faces((225, 225, 225), (185, 185, 185), (140, 140, 140)), w)


def view(face, hidden=False):
    def draw(c, w):
        faces = shaded_faces(WHITE, WHITE, WHITE)
        if not hidden:
            faces = [(f, RED if f is face else col, op) for f, col, op in faces]
            cube(c, faces, w)
            return
        cube(c, [(face, RED, 1.0)] + [(f, WHITE, 0.55) for f, _, _ in faces], w, "dashed")
    return draw


def draw_iso(c, w):
    cube(c, shaded_faces((235, 120, 110), (200, 70, 60), (160, 40, 35)), w)


def draw_play(c, w):
    c.polygon([(0.25, 0.12), (0.85, 0.5), (0.25, 0.88)], GREEN)


def draw_stop(c, w):
    c.rect(0.2, 0.2, 0.8, 0.8, RED)


def draw_pause(c, w):
    c.rect(0.22, 0.15, 0.42, 0.85, BLUE)
    c.rect(0.58, 0.15, 0.78, 0.85, BLUE)


def sun(c, w, cx, cy, r):
    c.ellipse(cx, cy, r, r, YELLOW)
    for i in range(8):
        a = i * math.pi / 4
        c.line(cx + math.cos(a) * r * 1.35, cy + math.sin(a) * r * 1.35,
               cx + math.cos(a) * r * 1.9, cy + math.sin(a) * r * 1.9, w, (220, 150, 30))


def draw_shadows(c, w):
    # A block on the ground and the shadow the sun above it casts.
    c.polygon([(0.42, 0.88), (0.62, 0.62), (0.97, 0.62), (0.8, 0.88)], GREY, 0.9)
    c.rect(0.12, 0.46, 0.46, 0.88, WOOD)
    c.polygon([(0.12, 0.46), (0.26, 0.34), (0.6, 0.34), (0.46, 0.46)], (230, 190, 130))
    c.polygon([(0.46, 0.46), (0.6, 0.34), (0.6, 0.76), (0.46, 0.88)], (160, 110, 60))
    edges(c, [((0.12, 0.46), (0.46, 0.46)), ((0.46, 0.46), (0.46, 0.88)), ((0.12, 0.46), (0.12, 0.88)),
              ((0.12, 0.88), (0.46, 0.88))], w, INK)
    sun(c, w, 0.2, 0.17, 0.1)


def draw_shadow_panel(c, w):
    # The settings panel: a window with a caption, a sun and two sliders.
    c.rect(0.06, 0.1, 0.94, 0.9, WHITE)
    c.rect(0.06, 0.1, 0.94, 0.26, BLUE)
    edges(c, [((0.06, 0.1), (0.94, 0.1)), ((0.94, 0.1), (0.94, 0.9)), ((0.94, 0.9), (0.06, 0.9)),
              ((0.06, 0.9), (0.06, 0.1))], w, INK)
    sun(c, w, 0.28, 0.5, 0.09)
    for y in (0.48, 0.72):
        c.line(0.46, y, 0.86, y, w, GREY)
    c.rect(0.58, 0.42, 0.64, 0.54, INK)
    c.rect(0.7, 0.66, 0.76, 0.78, INK)


def chevrons(up):
    def draw(c, w):
        for top in (0.2, 0.5):
            tip, ends = (top, top + 0.26) if up else (top + 0.26, top)
            c.line(0.2, ends, 0.5, tip, 2.2 * w, INK)
            c.line(0.5, tip, 0.8, ends, 2.2 * w, INK)
    return draw


# (small id, large id, drawing); a single id is one picture of 16 pixels.
PICTURES = [
    (439, 438, draw_open), (442, 440, draw_print), (444, 443, draw_info),
    (400, 399, draw_orbit), (402, 401, draw_pan), (393, 394, draw_zoom), (391, 392, draw_zoom_window),
    (396, 395, draw_zoom_extents), (389, 390, draw_previous), (397, 398, draw_walk),
    (403, 404, draw_look_around),
    (432, 433, draw_xray), (480, 479, draw_back_edges), (424, 425, draw_wireframe), (427, 426, draw_hidden_line),
    (428, 429, draw_shaded), (430, 388, draw_textured), (473, 474, draw_monochrome),
    (450, 449, draw_iso), (456, 455, view(TOP)), (448, 447, view(FRONT_LEFT)), (454, 452, view(FRONT_RIGHT)),
    (446, 445, view(BACK_RIGHT, hidden=True)), (453, 451, view(BACK_LEFT, hidden=True)),
    (327, None, draw_play), (329, None, draw_stop), (330, None, draw_pause),
    (459, 460, draw_shadows), (461, 462, draw_shadow_panel),
    # The details buttons: "Hide Details" while expanded, "Show Details" while reduced.
    (463, None, chevrons(up=True)), (464, None, chevrons(up=False)),
    (523, None, chevrons(up=True)), (522, None, chevrons(up=False)),
]


def main():
    out = pathlib.Path(sys.argv[1]) if len(sys.argv) > 1 else pathlib.Path(__file__).resolve().parent.parent / "resources" / "images"
    out.mkdir(parents=True, exist_ok=True)
    for small, large, draw in PICTURES:
        for image_id, size in ((small, 16), (large, 24)):
            if image_id is None:
                continue
            canvas = Canvas(size)
            # Lines keep about 1.2 pixels at either size.
            draw(canvas, 1.2 / size)
            write_png(out / f"{image_id}.png", size, canvas.pixels())


if __name__ == "__main__":
    main()
