#!/usr/bin/env python3
"""Makes the sample game's pictures, sounds and song from nothing but this script,
ImageMagick's `convert` and `oggenc`. The results are committed; run this again only
to change them:  tools/make-sample-assets.py sample"""
import math
import os
import random
import struct
import subprocess
import sys
import tempfile
import wave

RATE = 44100
root = sys.argv[1] if len(sys.argv) > 1 else "sample"


def path(name):
    full = os.path.join(root, name)
    os.makedirs(os.path.dirname(full), exist_ok=True)
    return full


def write_picture(name, w, h, pixel, extra=()):
    """pixel(x, y) -> (r, g, b) in 0..255; written as a PPM and converted by name."""
    with tempfile.NamedTemporaryFile(suffix=".ppm", delete=False) as f:
        f.write(b"P6 %d %d 255\n" % (w, h))
        f.write(bytes(c for y in range(h) for x in range(w) for c in pixel(x, y)))
        ppm = f.name
    # The loader takes 24- and 32-bit pictures only, so PNGs are always written as RGB.
    target = ("PNG24:" if name.endswith(".png") else "") + path(name)
    subprocess.run(["convert", ppm, *extra, "-strip", target], check=True)
    os.unlink(ppm)


def write_sprite(name, w, h, pixel):
    """pixel(x, y) -> (r, g, b, a) or None for a transparent pixel; written as RGBA."""
    with tempfile.NamedTemporaryFile(suffix=".pam", delete=False) as f:
        f.write(b"P7\nWIDTH %d\nHEIGHT %d\nDEPTH 4\nMAXVAL 255\nTUPLTYPE RGB_ALPHA\nENDHDR\n" % (w, h))
        f.write(bytes(c for y in range(h) for x in range(w) for c in (pixel(x, y) or (0, 0, 0, 0))))
        pam = f.name
    subprocess.run(["convert", pam, "-strip", "PNG32:" + path(name)], check=True)
    os.unlink(pam)


def lerp_ramp(stops, t):
    """Colour at t (0..1) of a periodic ramp given as (t, (r, g, b)) stops."""
    for (t0, c0), (t1, c1) in zip(stops, stops[1:]):
        if t0 <= t <= t1:
            f = (t - t0) / (t1 - t0) if t1 > t0 else 0
            return tuple(int(a + (b - a) * f) for a, b in zip(c0, c1))
    return stops[-1][1]


def environment():
    rnd = random.Random(7)
    stars = {(rnd.randrange(256), rnd.randrange(256)): rnd.randrange(120, 256) for _ in range(300)}
    write_picture("data/environment/stars.jpg", 256, 256,
                  lambda x, y: (stars.get((x, y), 0),) * 3, ["-quality", "80"])
    # Columns run through the day from midnight (left) to midnight (right).
    night, dawn, day = (10, 10, 40), (230, 130, 90), (90, 150, 240)
    sky = [(0, night), (0.22, night), (0.28, dawn), (0.35, day), (0.65, day), (0.72, dawn),
           (0.78, night), (1, night)]
    write_picture("data/environment/sky_color.png", 64, 4, lambda x, y: lerp_ramp(sky, x / 63))
    alpha = [(0, (40,) * 3), (0.22, (40,) * 3), (0.35, (255,) * 3), (0.65, (255,) * 3),
             (0.78, (40,) * 3), (1, (40,) * 3)]
    write_picture("data/environment/sky_alpha.png", 64, 4, lambda x, y: lerp_ramp(alpha, x / 63))
    diffuse = [(0, (20, 20, 50)), (0.25, (120, 80, 60)), (0.4, (230, 225, 200)),
               (0.6, (230, 225, 200)), (0.75, (150, 90, 60)), (1, (20, 20, 50))]
    write_picture("data/environment/daylight_diffuse.png", 64, 4,
                  lambda x, y: lerp_ramp(diffuse, x / 63))
    # A low ambient by day: the sun's share of the light (what shadows take away) is what
    # makes shadows show, and the engine scales the sun down by the ambient's strength.
    ambient = [(0, (30, 30, 60)), (0.3, (70, 70, 82)), (0.5, (85, 85, 97)), (0.7, (70, 70, 82)),
               (1, (30, 30, 60))]
    write_picture("data/environment/daylight_ambient.png", 64, 4,
                  lambda x, y: lerp_ramp(ambient, x / 63))


def cloud_puff():
    """A small heaped cloud: a few overlapping lumps whose shore is bent by noise, denser inside.
    The sky cuts each puff off where its alpha ends (the puffs in front hide those behind there,
    and its sunlit rim shows only outside it), so the edge is the lumps' own, at half opacity:
    a soft edge fading to nothing would show the sky as a dark ring between the body and its
    rim, and round puffs read as bubbles."""
    n = 64
    shore = Noise(41, 16)
    lumps = [(0.0, 0.12, 0.62), (-0.42, 0.28, 0.42), (0.44, 0.26, 0.44), (-0.18, -0.22, 0.45),
             (0.22, -0.2, 0.42)]

    def alpha(x, y):
        u, v = (x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1
        angle = math.atan2(v, u)
        bend = 0.85 + 0.3 * shore.at(4 + 3 * math.cos(angle), 4 + 3 * math.sin(angle), 16)
        inside = max(1 - math.hypot(u - lu, v - lv) / (r * bend) for lu, lv, r in lumps)
        if inside <= 0:
            return 0
        body = min(1.0, inside / 0.5)
        return int(255 * (0.5 + 0.45 * body * body * (3 - 2 * body)))
    with tempfile.NamedTemporaryFile(suffix=".pgm", delete=False) as f:
        f.write(b"P5 %d %d 255\n" % (n, n))
        f.write(bytes(alpha(x, y) for y in range(n) for x in range(n)))
        pgm = f.name
    subprocess.run(["convert", "-size", "%dx%d" % (n, n), "xc:white", pgm, "-alpha", "off",
                    "-compose", "CopyOpacity", "-composite", "-strip",
                    "PNG32:" + path("data/environment/cloud_puff.png")], check=True)
    os.unlink(pgm)


class Noise:
    """Value noise that wraps round every `period` lattice cells, so that textures made from
    it tile without seams; fractal() adds octaves of it for detail at every scale."""

    def __init__(self, seed, period):
        rnd = random.Random(seed)
        self.period = period
        self.values = [rnd.random() for _ in range(period * period)]

    def at(self, x, y, period=None):
        p = period or self.period
        i, j = math.floor(x), math.floor(y)
        fx, fy = x - i, y - j
        fx, fy = fx * fx * (3 - 2 * fx), fy * fy * (3 - 2 * fy)

        def v(a, b):
            return self.values[(b % p) * self.period + (a % p)]
        top = v(i, j) + (v(i + 1, j) - v(i, j)) * fx
        bottom = v(i, j + 1) + (v(i + 1, j + 1) - v(i, j + 1)) * fx
        return top + (bottom - top) * fy

    def fractal(self, u, v, octaves=4, base=4):
        """u, v in 0..1 over the texture; a value in about 0..1."""
        total, weight, scale = 0.0, 0.0, base
        for octave in range(octaves):
            w = 0.5 ** octave
            total += w * self.at(u * scale, v * scale, scale)
            weight += w
            scale *= 2
        return total / weight


def shade(color, f):
    return tuple(max(0, min(255, int(c * f))) for c in color)


def textures():
    size = 128
    grass = Noise(21, 64)

    def ground(x, y):
        # Tufts of light and dark green over a mottled ground; the terrain's altitude colours
        # tint it, so it stays light.
        u, v = x / size, y / size
        patch = grass.fractal(u, v, 3, 4)
        blade = grass.at(x * 0.9, y * 0.3, 64) if (x * 7 + y * 13) % 5 else 0.5
        f = 0.7 + 0.35 * patch + 0.2 * (blade - 0.5)
        return shade((170, 215, 140), f)
    write_picture("data/texture/ground.png", size, size, ground)

    grain = Noise(22, 64)

    def bark(x, y):
        # Long furrows up the trunk: noise stretched along y, darkened in its cracks.
        u, v = x / size, y / size
        ridge = grain.fractal(u, v * 0.25, 4, 8)
        crack = 0.55 if abs(grain.at(u * 16, v * 2, 16) - 0.5) < 0.06 else 1.0
        return shade((120, 85, 55), (0.6 + 0.6 * ridge) * crack)
    write_picture("data/texture/bark.png", size, size, bark)

    rock = Noise(23, 64)
    spots = random.Random(25)
    cells = [(spots.random() * size, spots.random() * size) for _ in range(18)]

    def stone(x, y):
        # Cobbles: the nearest two of a scatter of centres (wrapping round) give each stone
        # its face and the mortar between them; noise gives the faces their grain.
        def d(c):
            dx = min(abs(x - c[0]), size - abs(x - c[0]))
            dy = min(abs(y - c[1]), size - abs(y - c[1]))
            return math.hypot(dx, dy)
        near = sorted((d(c), i) for i, c in enumerate(cells))[:2]
        mortar = near[1][0] - near[0][0] < 2.5
        tone = 0.85 + 0.3 * ((near[0][1] * 37) % 10) / 10
        grit = rock.fractal(x / size, y / size, 4, 8)
        if mortar:
            return shade((90, 85, 80), 0.8 + 0.3 * grit)
        return shade((165, 160, 155), tone * (0.75 + 0.45 * grit))
    write_picture("data/texture/stone.png", size, size, stone)

    def crate(x, y):
        edge = x < 4 or y < 4 or x > 59 or y > 59 or abs(x - y) < 3
        wood = 0.8 + 0.4 * grain.fractal(x / 64, y / 256, 3, 8)
        return shade((125, 85, 45) if edge else (215, 165, 100), wood)
    write_picture("data/texture/crate.png", 64, 64, crate)

    def wall(x, y):
        # Whitewashed stone: courses of blocks, every other course shifted by half a block,
        # with grey mortar and a grain of noise in the wash.
        course, block = 16, 32
        row = y // course
        bx = (x + (block // 2 if row % 2 else 0)) % block
        mortar = y % course < 2 or bx < 2
        wash = 0.85 + 0.2 * rock.fractal(x / 64, y / 64, 3, 4)
        return shade((150, 145, 135) if mortar else (232, 225, 205), wash)
    write_picture("data/texture/wall.png", 64, 64, wall)

    def planks(x, y):
        # Boards running up the picture, each a little lighter or darker, with dark seams.
        board = x // 16
        seam = x % 16 == 0
        tone = 0.85 + 0.08 * ((board * 5) % 4)
        fibre = 0.8 + 0.4 * grain.fractal(x / 256, y / 32, 3, 8)
        return shade((70, 45, 25) if seam else (165, 115, 70), tone * fibre)
    write_picture("data/texture/planks.png", 64, 64, planks)
    write_picture("icon.png", 32, 32, lambda x, y: (40, 90, 200) if (x - 16) ** 2 + (y - 16) ** 2 < 200 else (0, 0, 0))


def figure(skin, cloth, trim):
    """A standing figure 32 x 48: round head, a body widening downward, two legs."""
    def pixel(x, y):
        if (x - 16) ** 2 + (y - 9) ** 2 < 36:
            return skin + (255,)
        if 16 <= y < 36 and abs(x - 16) < 5 + (y - 16) // 3:
            return (trim if y in (16, 17, 34, 35) else cloth) + (255,)
        if 36 <= y < 48 and 2 <= abs(x - 16) < 6:
            return (60, 50, 40, 255)
        return None
    return pixel


def sprites():
    write_sprite("data/sprite/player.png", 32, 48, figure((240, 200, 160), (220, 60, 40), (250, 210, 60)))
    write_sprite("data/sprite/villager.png", 32, 48, figure((200, 160, 120), (60, 90, 200), (230, 230, 230)))

    def stone(x, y):
        d = ((x - 16) / 15) ** 2 + ((y - 13) / 12) ** 2
        if d >= 1:
            return None
        v = int(150 - 60 * d) + (8 if (x * 7 + y * 3) % 11 < 3 else 0)
        return (v, v, v + 20, 255)
    write_sprite("data/sprite/stone.png", 32, 24, stone)

    def flag(wave):
        def pixel(x, y):
            if x < 3:
                return (110, 80, 50, 255)
            dy = int(2 * math.sin((x + wave) / 4.0))
            if 2 + dy <= y < 16 + dy and x < 30:
                return ((250, 250, 250) if (x // 5 + (y - dy) // 5) % 2 else (200, 30, 40)) + (255,)
            return None
        return pixel
    write_sprite("data/sprite/flag_1.png", 32, 48, flag(0))
    write_sprite("data/sprite/flag_2.png", 32, 48, flag(6))
    write_sprite("data/sprite/post.png", 8, 32,
                 lambda x, y: (120, 90, 60, 255) if 1 <= x < 7 else None)
    write_sprite("data/sprite/flower.png", 16, 16,
                 lambda x, y: (255, 255, 255, 255) if (x - 8) ** 2 + (y - 8) ** 2 < 30 else
                 ((250, 220, 60, 255) if (x - 8) ** 2 + (y - 8) ** 2 < 6 else None))
    write_sprite("data/sprite/grass.png", 32, 32,
                 lambda x, y: (50 + x * 2, 150 + (x * 13) % 60, 40, 255)
                 if y > 31 - (20 + (x * 7) % 12) and x % 4 != 3 else None)
    # The bird circles the meadow with its wings spread; the ball is a striped beach ball; the
    # leaf is an autumn one, tilted, with a pale rib.
    def bird(x, y):
        if (x - 15) ** 2 / 30 + (y - 10) ** 2 / 5 < 1 or (x - 21) ** 2 + (y - 9) ** 2 < 4:
            return (60, 55, 70, 255)
        if 23 <= x < 26 and y == 9:
            return (240, 160, 40, 255)
        reach = abs(x - 15)
        if 2 <= reach <= 15:
            middle = 10 - 6 * math.sin(math.pi * reach / 18)
            if abs(y - middle) < 1.6 - reach / 15:
                return (45, 40, 55, 255)
        return None
    write_sprite("data/sprite/bird.png", 32, 16, bird)

    def ball(x, y):
        d = (x - 11.5) ** 2 + (y - 11.5) ** 2
        if d >= 121:
            return None
        light = 1.0 - 0.35 * (((x - 8) ** 2 + (y - 8) ** 2) / 242)
        c = [(220, 40, 40), (250, 250, 250), (40, 90, 220), (250, 250, 250)][int((x + y) / 6) % 4]
        return tuple(int(v * light) for v in c) + (255,)
    write_sprite("data/sprite/ball.png", 24, 24, ball)

    def leaf(x, y):
        u, v = (x - 8 + y - 8) / 1.414, (y - 8 - (x - 8)) / 1.414
        if u * u / 49 + v * v / 12 >= 1:
            return None
        if abs(v) < 0.6:
            return (250, 220, 140, 255)
        return (230 + int(u * 3), 120 + int(v * 8) + int(u * 6), 30, 255)
    write_sprite("data/sprite/leaf.png", 16, 16, leaf)

    def deer(x, y):
        # A deer seen from the side, facing left (mirrored below, as it walks east): body,
        # neck and head, an ear, four thin legs, a pale belly.
        body = ((x - 26) / 13) ** 2 + ((y - 20) / 6) ** 2 < 1
        neck = 12 <= x <= 17 and 6 <= y <= 18 and x - 12 > (18 - y) * 0.2
        head = ((x - 11) / 5) ** 2 + ((y - 7) / 3) ** 2 < 1
        ear = (x - 14) ** 2 + (y - 2) ** 2 < 3
        legs = 24 <= y < 40 and any(abs(x - lx) < 1 for lx in (16, 21, 31, 36))
        if body and y > 22:
            return (225, 200, 160, 255)
        if body or neck or head or ear:
            return shade((160, 100, 55), 1.05 - 0.02 * (y - 10) / 2) + (255,)
        if legs:
            return (110, 70, 40, 255)
        if (x - 7) ** 2 + (y - 7) ** 2 < 2:
            return (40, 30, 25, 255)
        return None
    write_sprite("data/sprite/deer.png", 48, 40, lambda x, y: deer(47 - x, y))

    def rod(x, y):
        # A fishing rod propped on a forked stick at the shore, leaning out over the water,
        # its line hanging from the tip to a red and white float.
        if 4 <= x < 52 and abs(y - (46 - 0.8 * (x - 4))) < 1.2 - x / 60:
            return (90, 60, 35, 255) if x < 16 else (150, 110, 60, 255)
        if x == 52 and 8 <= y < 50:
            return (230, 230, 230, 200)
        if abs(x - 14) < 1 and 38 <= y < 48 or (y - 38) == abs(x - 14) - 1 and y < 41:
            return (100, 75, 45, 255)
        fy = 52
        if (x - 52) ** 2 + (y - fy) ** 2 < 7:
            return (220, 40, 40, 255) if y < fy else (250, 250, 250, 255)
        return None
    write_sprite("data/sprite/rod.png", 64, 56, rod)
    write_picture("data/swatch/water1.png", 8, 8,
                  lambda x, y: (40 + 10 * x, 90 + 8 * y, 180 + 5 * (x + y)))
    # The pond's splashes: drops of pale foam and sky glints.
    write_picture("data/swatch/foam.png", 8, 8,
                  lambda x, y: (200 + 6 * x, 220 + 4 * y, 245))
    write_picture("data/texture/metal.png", 16, 16,
                  lambda x, y: (150 + (x * 5 + y * 3) % 40,) * 3)


def scenery():
    """The meadow's and the wood's standing pictures and the pond: a broad-leaved tree and a
    fir, shaded as if lit from the upper left, the camp fire's logs in a ring of stones, and
    the pond seen from above, whose rim fades into the grass."""
    leaves = Noise(31, 64)
    bark_noise = Noise(32, 64)

    def trunk(x, y, top, half):
        if y >= top and abs(x - 32) <= half + (y - top) // 14:
            f = 0.6 + 0.6 * bark_noise.at(x * 0.5, y * 0.08, 64) - 0.25 * (x > 32)
            return shade((115, 80, 50), f) + (255,)
        return None

    blobs = [(32, 30, 22), (18, 42, 14), (46, 42, 14), (24, 20, 13), (42, 22, 13), (32, 50, 12)]

    def broadleaf(x, y):
        for bx, by, r in blobs:
            d2 = (x - bx) ** 2 + (y - by) ** 2
            edge = r * (0.85 + 0.3 * leaves.at(x * 0.35, y * 0.35, 64))
            if d2 < edge * edge:
                # Lighter toward the upper left of the crown and of each clump.
                light = 0.55 + 0.5 * (1 - (x + y) / 128) + 0.25 * ((bx - x) + (by - y)) / r / 2
                speck = 0.8 + 0.4 * leaves.at(x * 0.7, y * 0.7, 64)
                return shade((70, 140, 55), light * speck) + (255,)
        return trunk(x, y, 52, 3)
    write_sprite("data/sprite/tree_1.png", 64, 96, broadleaf)

    def fir(x, y):
        # Five tiers of boughs, each a triangle hanging from the one above.
        for tier in range(5):
            top = 6 + tier * 13
            reach = 8 + tier * 5
            if top <= y < top + 20 and abs(x - 32) < reach * (y - top) / 20 + 1:
                jag = leaves.at(x * 0.5, y * 0.9, 64)
                if abs(x - 32) > reach * (y - top) / 20 - 3 and jag < 0.35:
                    continue
                light = 0.7 + 0.45 * (32 - x) / (reach + 1) + 0.25 * (jag - 0.5)
                return shade((40, 105, 60), light) + (255,)
        return trunk(x, y, 80, 2)
    write_sprite("data/sprite/tree_2.png", 64, 96, fir)

    def logs(x, y):
        # Stones round the hearth, then two logs crossed over embers.
        for i in range(9):
            sx, sy = 24 + 19 * math.cos(i * 0.8 + 0.3), 24 + 6 * math.sin(i * 0.8 + 0.3)
            if ((x - sx) / 4.5) ** 2 + ((y - sy) / 3.2) ** 2 < 1 and sy > 20:
                return shade((150, 145, 140), 0.7 + 0.5 * leaves.at(x, y, 64)) + (255,)
        for slope, lift in ((0.35, 0), (-0.35, 0)):
            if 8 < x < 40 and abs(y - (21 + slope * (x - 24) - lift)) < 2.6:
                ring = 0.6 + 0.5 * bark_noise.at(x * 0.6, y * 0.6, 64)
                return shade((110, 70, 40), ring) + (255,)
        if ((x - 24) / 12) ** 2 + ((y - 24) / 4) ** 2 < 1:
            glow = leaves.at(x * 0.8, y * 0.8, 64)
            return (230, int(80 + 120 * glow), 30, 255)
        return None
    write_sprite("data/sprite/campfire.png", 48, 32, logs)

    n = 128
    water_noise = Noise(33, 64)

    def pond(x, y):
        # An uneven round pool: noise bends its shore; deeper blue toward the middle, a pale
        # band of shallows at the shore and glints of sky, the outermost ring fading out.
        u, v = (x + 0.5) / n * 2 - 1, (y + 0.5) / n * 2 - 1
        angle = math.atan2(v, u)
        shore = 0.88 + 0.1 * water_noise.at(3 + 2 * math.cos(angle), 3 + 2 * math.sin(angle), 64)
        r = math.hypot(u, v) / shore
        if r >= 1:
            return None
        depth = 1 - r
        ripple = water_noise.fractal((x / n), (y / n) * 1.5, 3, 4)
        glint = 1.3 if water_noise.at(x * 0.25, y * 0.5, 64) > 0.8 and r < 0.85 else 1.0
        if r > 0.88:
            base, f = (150, 170, 120), 0.9 + 0.2 * ripple
        else:
            base = tuple(int(a + (b - a) * min(1, depth * 2.5)) for a, b in
                         zip((90, 160, 190), (30, 80, 150)))
            f = (0.8 + 0.4 * ripple) * glint
        alpha = 255 if r < 0.93 else int(255 * (1 - r) / 0.07)
        return shade(base, f) + (alpha,)
    write_sprite("data/sprite/pond.png", n, n, pond)


def borders():
    """The land past the border between the meadow and the wood, seen from above, 12 tiles
    east by 24 north to south: a dirt track runs on from the border at tiles 7 to 10; east
    of the meadow the crowns of the wood close in behind a strip of the meadow's grass, west
    of the wood the meadow's grass goes on. Each lies on a slab's top beyond the area's edge
    (only the current area is drawn, so without it the land would end in sky there). A slab's
    top shows the upper half of its texture, north at the top, so the picture is written
    there; the lower half, for the slab's unseen bottom, is left plain."""
    grass = Noise(21, 64)
    crowns = Noise(52, 64)
    w, h = 256, 512
    tile = h / 24

    def grass_at(x, y):
        # The ground texture's pattern, tinted by the meadow's ground colour at its edges.
        u, v = (x % 128) / 128, (y % 128) / 128
        patch = grass.fractal(u, v, 3, 4)
        blade = grass.at((x % 128) * 0.9, (y % 128) * 0.3, 64) if (x * 7 + y * 13) % 5 else 0.5
        light = shade((170, 215, 140), 0.7 + 0.35 * patch + 0.2 * (blade - 0.5))
        return tuple(c * t // 255 for c, t in zip(light, (0x90, 0xd0, 0x60)))

    def track(x, y):
        return abs(y / tile - 8.5) < 1.1 + 0.2 * grass.at(x * 0.1, 3, 64)

    def east(x, y):
        # Crowns: lumps of dark green, denser eastward, leaving the track open.
        depth = crowns.fractal(x / 128, y / 128, 3, 8) + (x / tile - 2.5) / 4
        if abs(y / tile - 8.5) > 1.6 and depth > 0.75:
            return shade((50, 110, 45), 0.6 + 0.5 * crowns.at(x * 0.3, y * 0.3, 64))
        return (150, 120, 80) if track(x, y) else grass_at(x, y)

    def west(x, y):
        return (150, 120, 80) if track(w - 1 - x, y) else grass_at(x, y)
    for name, top in (("east", east), ("west", west)):
        write_picture("data/texture/border_%s.jpg" % name, w, 2 * h,
                      lambda x, y: top(x, y) if y < h else (90, 130, 60), ["-quality", "85"])


def font():
    """16 x 16 cells of 16 pixels, one per character code, white on transparent. Code 127
    holds the sample's mouse pointer: an arrow with its tip at the cell's top-left corner,
    white with a black rim so that it shows over any colour it is tinted with."""
    lines = ["push graphic-context", "fill white", "font-size 14"]
    for code in range(33, 127):
        text = chr(code).replace("\\", "\\\\").replace('"', '\\"')
        lines.append('text %d,%d "%s"' % ((code % 16) * 16 + 3, (code // 16) * 16 + 12, text))
    arrow = [(0, 0), (0, 13), (3, 10), (6, 15), (8, 14), (5, 9), (10, 9)]
    x0, y0 = (127 % 16) * 16 + 1, (127 // 16) * 16 + 1
    lines.append("stroke black stroke-width 1 polygon " +
                 " ".join("%d,%d" % (x0 + x, y0 + y) for x, y in arrow))
    lines.append("pop graphic-context")
    subprocess.run(["convert", "-size", "256x256", "xc:none", "-font", "DejaVu-Sans-Mono",
                    "-draw", "\n".join(lines), "-strip", "PNG32:" + path("data/font/simple.png")],
                   check=True)


def write_wav(name, seconds, voice):
    n = int(seconds * RATE)
    frames = b"".join(struct.pack("<h", max(-32767, min(32767, int(voice(i / RATE) * 32767))))
                      for i in range(n))
    with wave.open(path(name), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(frames)


def sounds():
    write_wav("data/sound/click.wav", 0.06,
              lambda t: 0.5 * math.sin(2 * math.pi * 1200 * t) * math.exp(-t * 60))
    write_wav("data/sound/step.wav", 0.08,
              lambda t: 0.4 * (random.random() * 2 - 1) * math.exp(-t * 50))
    write_wav("data/sound/pick.wav", 0.2,
              lambda t: 0.4 * math.sin(2 * math.pi * (600 + 1200 * t) * t) * math.exp(-t * 12))


def splashes():
    """Three frames of a raindrop splash on the lens, a ring that widens and fades, with
    alpha (the effect draws them blended)."""
    for frame, (radius, alpha) in enumerate([(5, 0.9), (9, 0.6), (13, 0.3)], start=1):
        subprocess.run(["convert", "-size", "32x32", "xc:none", "-fill", "none", "-stroke",
                        "rgba(220,235,255,%.1f)" % alpha, "-strokewidth", "2", "-draw",
                        "circle 16,16 16,%d" % (16 - radius), "-strip",
                        "PNG32:" + path("data/shape/rainsplash1_%d.png" % frame)], check=True)


def smoothed(voice, keep):
    """voice through a one-pole low-pass: keep near 1 leaves only the low rumble."""
    state = [0.0]

    def sound(t):
        state[0] = keep * state[0] + (1 - keep) * voice(t)
        return state[0]
    return sound


def noise():
    return random.random() * 2 - 1


def ambient_sounds():
    """Footsteps on grass (soft and dull), stone (short and sharp) and wood (a hollow knock),
    the brook's babble and one crackle of the fire. Seeded apart, so that they stay the same
    whatever the sounds before them draw."""
    random.seed(11)
    write_wav("data/sound/step/grass.wav", 0.12,
              smoothed(lambda t: 2.5 * noise() * math.exp(-t * 30), 0.85))
    write_wav("data/sound/step/stone.wav", 0.06,
              lambda t: (0.35 * noise() + 0.2 * math.sin(2 * math.pi * 2300 * t)) * math.exp(-t * 90))
    write_wav("data/sound/step/wood.wav", 0.15,
              lambda t: (0.45 * math.sin(2 * math.pi * 180 * t) + 0.1 * noise()) * math.exp(-t * 28))
    write_wav("data/sound/brook.wav", 1.0,
              smoothed(lambda t: 1.6 * noise() * (0.6 + 0.4 * math.sin(2 * math.pi * 7 * t))
                       * math.sin(math.pi * t), 0.9))
    write_wav("data/sound/fire.wav", 0.05,
              lambda t: 0.5 * noise() * math.exp(-t * 120))


def song():
    """Eight seconds of a slow arpeggio, stereo (the music player plays two channels only), as Ogg Vorbis at the lowest quality."""
    notes = [220.0, 277.2, 329.6, 440.0, 329.6, 277.2]
    n = 8 * RATE
    raw = bytearray()
    for i in range(n):
        t = i / RATE
        f = notes[int(t * 3) % len(notes)]
        local = (t * 3) % 1
        v = 0.25 * math.sin(2 * math.pi * f * t) * math.exp(-local * 3)
        raw += struct.pack("<hh", int(v * 32767), int(v * 32767))
    subprocess.run(["oggenc", "-Q", "-s", "1", "-r", "-B", "16", "-C", "2", "-R", str(RATE), "-q", "-1",
                    "-o", path("music/title.ogg"), "-"], input=bytes(raw), check=True)


random.seed(3)
environment()
cloud_puff()
textures()
sprites()
scenery()
borders()
font()
sounds()
splashes()
ambient_sounds()
song()
