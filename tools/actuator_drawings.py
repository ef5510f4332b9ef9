#!/usr/bin/env python3
"""Writes the motor wizard's actuator pictures, plain SVG line drawings, into
data/PackInst/ImageLists/Images/ (or the folder given as the first argument), and the
control panel's motor-on and motor-off pictures into data/Images/. With
--picture-lists TOOL it then has TOOL (the build's tools/picturelists/picturelists) draw
the wizard's picture lists, data/PackInst/ImageLists/*.dat, from the drawings written.

The composer places each picture by its own size (the SVG's width and height) and a
scale of about 0.03 drawing units per screen pixel, so lines are drawn about 1.2 pixels
wide at the picture's usual scale. Most pieces of one actuator share the actuator's
centre: the stator (3000 x 500) and slider (4200 x 250) are centred in their pictures,
and the dimension, wall and block pictures are frames centred on the actuator with
their lines where the actuator's ends are. The arrows, marks, diagrams and the torque
block are placed by their anchors.
"""
import argparse
import os
import subprocess

DATA = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "data")
OUT = os.path.join(DATA, "PackInst", "ImageLists", "Images")

INK, BODY, MOVER, MARK, DIM, ARROW, CURVE, WALL, RED = (
    "#2b3440", "#c9ced6", "#8c97a8", "#d02020", "#1f4e9a", "#d05a00", "#2a8a3a", "#6b6b6b", "#d02020")

# The actuator in the frames: stator 3000 x 500, slider 4200 x 250, centred.
STATOR_W, STATOR_H, SLIDER_W, SLIDER_H = 3000, 500, 4200, 250


def svg(name, w, h, body, comment, folder=None):
    text = (f'<?xml version="1.0" encoding="UTF-8"?>\n<!-- {comment} -->\n'
            f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" viewBox="0 0 {w} {h}">\n'
            + "".join(f"  {part}\n" for part in body) + "</svg>\n")
    with open(os.path.join(folder or OUT, name.replace(".emf", ".svg")), "w", newline="\n") as f:
        f.write(text)


def rect(x, y, w, h, fill, sw, stroke=INK, rx=0):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" fill="{fill}" '
            f'stroke="{stroke}" stroke-width="{sw}"/>')


def line(x1, y1, x2, y2, sw, stroke=INK, extra=""):
    return f'<line x1="{x1}" y1="{y1}" x2="{x2}" y2="{y2}" stroke="{stroke}" stroke-width="{sw}" {extra}/>'


def poly(points, sw, stroke=INK, fill="none", closed=False):
    tag = "polygon" if closed else "polyline"
    pts = " ".join(f"{x},{y}" for x, y in points)
    return f'<{tag} points="{pts}" fill="{fill}" stroke="{stroke}" stroke-width="{sw}" stroke-linejoin="round"/>'


def text(x, y, s, size, fill=INK):
    return (f'<text x="{x}" y="{y}" font-family="sans-serif" font-size="{size}" text-anchor="middle" '
            f'fill="{fill}">{s}</text>')


def head(x, y, dx, dy, size, color):
    """A filled arrow head with its tip at (x, y) pointing along (dx, dy)."""
    n = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / n, dy / n
    bx, by = x - ux * size, y - uy * size
    px, py = -uy * size * 0.45, ux * size * 0.45
    return poly([(x, y), (bx + px, by + py), (bx - px, by - py)], 0, color, color, True)


# ---- Stators and bodies ----

def stator(name, extras=(), w=STATOR_W, h=STATOR_H, comment="stator"):
    sw = 34
    body = [rect(sw, sw, w - 2 * sw, h - 2 * sw, BODY, sw, rx=40),
            line(w * 0.12, h / 2, w * 0.88, h / 2, sw * 0.6, INK, 'stroke-dasharray="120,60"')]
    svg(name, w, h, body + list(extras), comment)


def group_stators():
    sw = 34
    w, h = STATOR_W, STATOR_H
    coils = [rect(w * (0.2 + 0.12 * i), h * 0.18, w * 0.08, h * 0.64, "none", sw * 0.6) for i in range(6)]
    plain = ["Stator_G01", "Stator_G03", "Stator_G05", "Stator_G06", "Stator_G08", "Stator_G10", "Stator_G11",
             "Stator_G12", "Stator_G13", "Stator_G14", "Stator_G15", "Stator_G19", "Stator_G20", "Stator_G21",
             "Stator_G22", "Stator_G23", "Stator_G24", "Stator_G25", "Stator_G26", "Stator_G27"]
    for i, name in enumerate(plain):
        # Each group's stator differs in its coil pattern and end caps, so the drawings tell them apart.
        count = 3 + i % 5
        marks = [rect(w * (0.18 + (0.64 / count) * k), h * 0.2, w * 0.64 / count * 0.6, h * 0.6, "none", sw * 0.6)
                 for k in range(count)]
        caps = [rect(sw, sw, w * 0.06, h - 2 * sw, MOVER, sw * 0.6), rect(w * 0.94 - sw, sw, w * 0.06, h - 2 * sw,
                                                                        MOVER, sw * 0.6)] if i % 2 else []
        stator(name + ".emf", marks + caps, comment=f"stator of actuator group {name[-2:]}")
    bearing = [rect(0, h * 0.25, w * 0.07, h * 0.5, MOVER, sw), rect(w * 0.93, h * 0.25, w * 0.07, h * 0.5, MOVER, sw)]
    stator("Stator_G02_bearings.emf", coils + bearing, comment="stator of group 2 with its slide bearings")
    stator("Stator_G04_linrot.emf", coils + [rect(w * 0.78, h * 0.08, w * 0.2, h * 0.84, MOVER, sw),
                                            text(w * 0.88, h * 0.68, "R", h * 0.5)],
           comment="linear stator of the linear-rotary group 4 with its rotary motor")
    stator("Stator_G07.emf", coils[:3] + [line(w * 0.5, h * 0.1, w * 0.5, h * 0.9, sw)],
           comment="stator of the series B group 7")
    stator("Stator_G09.emf", [rect(w * 0.1, h * 0.15, w * 0.8, h * 0.7, "none", sw * 0.6)],
           comment="stator of group 9, which carries the force sensor")
    stator("Stator_G16_cable.emf", coils + [line(w * 0.85, sw, w * 0.85, h * 0.02, sw * 2)],
           comment="stator of group 16 with its cable")
    stator("Stator_G17_cable_flange.emf", coils + [rect(w * 0.44, 0, w * 0.12, h, MOVER, sw),
                                                  line(w * 0.85, sw, w * 0.85, h * 0.02, sw * 2)],
           comment="stator of group 17 with cable and flange")
    stator("Stator_G18_cable.emf", coils + [line(w * 0.15, sw, w * 0.15, h * 0.02, sw * 2)],
           comment="stator of group 18 with its cable at the other end")
    stator("Stator_G25_position.emf", coils[:4] + [text(w * 0.8, h * 0.7, "P", h * 0.55)],
           comment="stator of group 25 in its set-up position")
    # The torque module: a body with its shaft, upright.
    tw, th, tsw = 500, 1000, 10
    svg("Torque_G09.emf", tw, th, [rect(tsw, th * 0.2, tw - 2 * tsw, th * 0.78, BODY, tsw, rx=20),
                                   rect(tw * 0.4, tsw, tw * 0.2, th * 0.2, MOVER, tsw),
                                   line(tw * 0.15, th * 0.5, tw * 0.85, th * 0.5, tsw * 0.6)],
        "the torque module of group 9")


def gears():
    w, h, sw = 6000, 3600, 40

    def wheel(cx, cy, r, teeth):
        import math
        pts = []
        for k in range(teeth * 2):
            a = math.pi * k / teeth
            rr = r if k % 2 == 0 else r * 0.88
            pts.append((round(cx + rr * math.cos(a)), round(cy + rr * math.sin(a))))
        return [poly(pts, sw, INK, BODY, True), f'<circle cx="{cx}" cy="{cy}" r="{r * 0.18}" fill="{MOVER}" '
                                                 f'stroke="{INK}" stroke-width="{sw}"/>']

    # No texts: the drawing is turned half a circle for the other ratio.
    svg("Gear01.emf", w, h, wheel(1900, 1800, 1400, 24) + wheel(4300, 1800, 900, 16),
        "gearbox with unequal ratio numbers: the larger wheel on the motor side")
    svg("Gear02.emf", w, h, wheel(1800, 1800, 1150, 20) + wheel(4200, 1800, 1150, 20),
        "gearbox with equal ratio numbers")


# ---- Sliders ----

def slider(name, extras=(), comment="slider"):
    w, h, sw = SLIDER_W, SLIDER_H, 30
    body = [rect(sw, sw, w - 2 * sw, h - 2 * sw, MOVER, sw, rx=60)]
    svg(name, w, h, body + list(extras), comment)


def sliders():
    w, h, sw = SLIDER_W, SLIDER_H, 30
    slider("Slider_G01.emf", [poly([(w * 0.06, 0), (w * 0.075, h * 0.55), (w * 0.09, 0)], 0, MARK, MARK, True)],
           "slider with its notch mark at one end")
    slider("Slider_G01_without_mark.emf", comment="slider without mark")
    slider("Slider_G04_linrot.emf", [rect(w * 0.8, h * 0.2, w * 0.18, h * 0.6, BODY, sw)],
           "shaft of the linear-rotary group 4")
    slider("Slider_G07.emf", [line(w * 0.3, h * 0.5, w * 0.7, h * 0.5, sw, INK, 'stroke-dasharray="80,40"')],
           "twin slider of series B")
    slider("Slider_G07_single.emf", comment="single slider of series B")
    for name, ticks in (("Slider_G11", 2), ("Slider_G12", 3), ("Slider_G20", 4), ("Slider_G21", 5),
                        ("Slider_G22", 6), ("Slider_G23", 7), ("Slider_G26", 8)):
        slider(name + ".emf", [line(w * (0.1 + 0.8 * k / ticks), h * 0.25, w * (0.1 + 0.8 * k / ticks), h * 0.75,
                                    sw * 0.8) for k in range(1, ticks)],
               f"slider of actuator group {name[-2:]}")
    for g in ("24", "25"):
        slider(f"Slider_G{g}_minmax.emf", [line(w * 0.02, h * 0.5, w * 0.98, h * 0.5, sw, MARK)],
               f"slider of group {g} with its minimum and maximum travel")
        slider(f"Slider_G{g}_mid.emf", [line(w * 0.5, 0, w * 0.5, h, sw * 2, MARK)],
               f"slider of group {g} at mid travel")


def strokes():
    for name, n in (("Stroke_G07.emf", 5), ("Stroke_G09.emf", 7)):
        w, h, sw = 800, 300, 22
        body = [line(0, h * 0.9, w, h * 0.9, sw)]
        body += [line(w * k / (n - 1), h * (0.1 if k in (0, n - 1) else 0.45), w * k / (n - 1), h * 0.9, sw)
                 for k in range(n)]
        svg(name, w, h, body, "stroke marks over the travel")
    w, h, sw = 300, 900, 34
    svg("OriginMark.emf", w, h, [line(w / 2, 0, w / 2, h, sw, MARK, 'stroke-dasharray="120,50"'),
                                 f'<circle cx="{w / 2}" cy="{h / 2}" r="{w * 0.3}" fill="none" stroke="{MARK}" '
                                 f'stroke-width="{sw}"/>'], "zero-position mark")


# ---- Arrows ----

def arrow(name, w, h, sw, left=False, sign="+", color=ARROW, comment="positive direction"):
    y = h * 0.58
    x0, x1 = (w * 0.95, w * 0.05) if left else (w * 0.05, w * 0.95)
    body = [line(x0, y, x1 - (h * 0.3 if not left else -h * 0.3), y, sw, color),
            head(x1, y, (x1 - x0), 0, h * 0.55, color)]
    if sign:  # symmetric: the arrow is mirrored for the other count direction
        body.append(text(w * 0.5, h * 0.42, sign, h * 0.55, color))
    svg(name, w, h, body, comment)


def arrows():
    arrow("PosDirection01.emf", 1600, 600, 150, comment="positive direction of the stroke")
    arrow("PosDirection02.emf", 1600, 600, 120, comment="positive direction, gripper opening")
    arrow("PosDirection03.emf", 1600, 600, 120, left=True, comment="positive direction, the other way")
    arrow("PosDirection_G25_01.emf", 1600, 600, 120, sign="", comment="positive direction of group 25")
    arrow("PosDirection_G25_02.emf", 1600, 600, 120, left=True, sign="",
          comment="positive direction of group 25, the other way")
    arrow("Direction01.emf", 2000, 800, 150, comment="positive direction of the force sensor")
    w = h = 1200
    sw = 90
    svg("DirectionRot01.emf", w, h, [f'<path d="M {w * 0.2} {h * 0.5} A {w * 0.3} {h * 0.3} 0 1 1 {w * 0.5} '
                                     f'{h * 0.8}" fill="none" stroke="{ARROW}" stroke-width="{sw}"/>',
                                     head(w * 0.36, h * 0.8, -1, 0, h * 0.22, ARROW),
                                     text(w * 0.5, h * 0.58, "M", h * 0.28, ARROW)],
        "positive direction of the torque sensor")


# ---- Coordinate systems and stroke-force diagrams ----

def diagrams():
    # The stroke-force coordinate system, its origin at (300, 1275).
    w, h, sw = 3000, 1500, 40
    svg("Koordinatensystem_rotStrokForce(300x150).emf", w, h,
        [line(300, 1275, 2780, 1275, sw), head(2880, 1275, 1, 0, 110, INK),
         line(300, 1275, 300, 250, sw), head(300, 150, 0, -1, 110, INK)],
        "stroke-force coordinate system: stroke to the right, force up")
    # The curves, in their own pictures; placed with their anchors they lie on those axes.
    base, top, x0, x1 = 1190, 460, 985, 2840
    curves = {
        "StrokForce_Derating(300x150).emf": [(x0, top), (1900, top), (2400, 640), (x1, 860)],
        "StrokForce_withoutderating(300x150).emf": [(x0, top), (x1, top)],
        "StrokForce_onederating(300x150).emf": [(x0, top), (2100, top), (x1, 800)],
    }
    for name, pts in curves.items():
        area = [(x0, base)] + pts + [(x1, base)]
        svg(name, w, h, [poly(area, 0, CURVE, "#d6eed9", True), poly(pts, 33, CURVE)],
            "force over the stroke")
    w, h, sw = 1500, 700, 40
    svg("Koordinatensystem_rot(150x70).emf", w, h,
        [line(150, 150, 1300, 150, sw, RED), head(1450, 150, 1, 0, 150, RED),
         line(150, 150, 150, 550, sw, RED), f'<circle cx="150" cy="150" r="70" fill="{RED}"/>',
         text(900, 520, "x", 300, RED)], "reference system of the drive's positions")
    for name, w, h, wall_w in (("Koordinatensystem_wall(400x200).emf", 4800, 2000, 200),
                               ("Koordinatensystem_wall(300x100).emf", 4800, 1600, 150)):
        hatch = [line(sw, y + 150, wall_w, y, sw * 0.6, WALL) for y in range(100, h - 250, 150)]
        svg(name, w, h, [rect(sw, sw, wall_w, h - 2 * sw, "#e4e4e4", sw, WALL)] + hatch +
            [line(wall_w, h * 0.9, w - 250, h * 0.9, sw, RED), head(w - 100, h * 0.9, 1, 0, 150, RED),
             text(w * 0.5, h * 0.82, "x", 260, RED)], "reference system measured from the wall")


# ---- Dimensions: frames of 6000 x 2000 centred on the actuator ----

FW, FH = 6000, 2000
CX = FW / 2
SL0, SL1 = CX - SLIDER_W / 2, CX + SLIDER_W / 2    # slider ends 900, 5100
ST0, ST1 = CX - STATOR_W / 2, CX + STATOR_W / 2    # stator ends 1500, 4500
ABOVE, BELOW = 420, 1620


def dimension(name, x0, x1, y, to_y, comment, color=DIM):
    """A dimension line with its extension lines; no letters, as the pictures are drawn
    mirrored too and the pages name the distances beside them."""
    sw = 34
    body = [line(x0, y, x1, y, sw, color), head(x0, y, -1, 0, 120, color), head(x1, y, 1, 0, 120, color),
            line(x0, y - 80 if y < to_y else y + 80, x0, to_y, sw * 0.6, color),
            line(x1, y - 80 if y < to_y else y + 80, x1, to_y, sw * 0.6, color)]
    svg(name, FW, FH, body, comment)


def dimensions():
    top_stator, top_slider = FH / 2 - STATOR_H / 2, FH / 2 - SLIDER_H / 2
    dimension("Distance_A.emf", SL0, ST0, ABOVE, top_stator, "distance A: slider end to stator end")
    dimension("Distance_B.emf", ST1, SL1, ABOVE, top_stator, "distance B: stator end to slider end")
    dimension("Distance_A_withoutBarrings.emf", SL0, ST0, ABOVE, top_slider,
              "distance A of an actuator without bearings")
    dimension("Distance_B_withoutBarrings.emf", ST1, SL1, ABOVE, top_slider,
              "distance B of an actuator without bearings")
    for g in ("20", "21"):
        dimension(f"Distance_A_G{g}.emf", SL0, ST0 + 150, ABOVE, top_stator, f"distance A of group {g}")
        dimension(f"Distance_B_G{g}.emf", ST1 - 150, SL1, ABOVE, top_stator, f"distance B of group {g}")
    dimension("Distance_B_G07.emf", ST1, SL1, ABOVE, top_slider, "distance B of series B")
    for g in ("24", "25"):
        dimension(f"Distance_A_G{g}.emf", SL0, ST0, ABOVE, top_slider, f"distance A of group {g}")
        dimension(f"Distance_C_G{g}.emf", SL0, CX, ABOVE, top_slider,
                  f"distance C of group {g}: slider end to the stator's middle")
    bottom_slider = FH / 2 + SLIDER_H / 2
    dimension("SliderLength01.emf", SL0, SL1, BELOW, bottom_slider, "length of the slider")
    dimension("SliderLength_HubDreh.emf", SL0, SL1, BELOW, bottom_slider,
              "length of the linear-rotary actuator's shaft")
    dimension("StatorLength.emf", ST0, ST1, ABOVE, top_stator, "length of the stator with its bearings")
    dimension("StatorLength_withoutBarrings.emf", ST0, ST1, ABOVE, top_stator, "length of the stator")
    dimension("StatorLength_WithoutB.emf", ST0 + 100, ST1 - 100, ABOVE, top_stator,
              "length of the linear-rotary stator")
    for g in ("20", "21"):
        dimension(f"StatorLength_G{g}.emf", ST0 + 150, ST1 - 150, ABOVE, top_stator,
                  f"length of the stator of group {g}")


# ---- Walls and blocks ----

def walls():
    w, h, sw = 6400, 1600, 34
    x = w / 2 - SLIDER_W / 2 - 300       # against the slider's end
    hatch = [line(x, y + 200, x + 300, y, sw * 0.6, WALL) for y in range(0, h - 200, 180)]
    svg("Wall01.emf", w, h, [rect(x, 0, 300, h, "#e4e4e4", sw, WALL)] + hatch +
        [rect(x + 300, h / 2 - 180, 120, 360, MOVER, sw)], "wall that holds the slider's end")
    bracket = [poly([(x + 300, 0), (x + 300, h / 2 - 150), (x + 420, h / 2 - 150), (x + 420, h / 2 + 150),
                     (x + 300, h / 2 + 150)], sw, INK, MOVER, False),
               rect(x, 0, 300, 300, "#e4e4e4", sw, WALL)]
    svg("Wall02.emf", w, h, bracket, "ceiling bracket that holds the slider's end")
    # The force block beside the stator's end (mirrored to the other end when drawn).
    w, h, sw = 4000, 1100, 20
    bx = w / 2 + STATOR_W / 2
    svg("ForceBlock01.emf", w, h, [rect(bx, 150, 400, 800, "#e4e4e4", sw, WALL),
                                   rect(bx + 40, 350, 120, 400, MARK, sw)], "force sensor block at the stator's end")
    w, h, sw = 2000, 800, 30
    svg("TorqueBlock01.emf", w, h, [rect(500, 100, 1000, 600, "#e4e4e4", sw, WALL),
                                    f'<circle cx="1000" cy="400" r="180" fill="{MARK}"/>'],
        "torque sensor block")


# ---- The control panel's motor state ----

def motor(name, on):
    """A linear motor seen from the side, its stator's coils lit and a green run mark
    while it is on; grey, its coils dark and a stop mark while it is off."""
    w, h, sw = 96, 64, 1.5
    body, coil, coil_ink, rod = (BODY, "#f0a030", "#a05a00", MOVER) if on else ("#dcdde0", "#eeeeee", "#9a9a9a",
                                                                               "#b4b8be")
    ink = INK if on else "#7a7f86"
    parts = [rect(4, 34, 88, 9, rod, sw, ink, 4.5),                          # the slider through the stator
             rect(14, 22, 58, 33, body, sw, ink, 4),                         # the stator
             line(18, 38.5, 68, 38.5, 1, ink, 'stroke-dasharray="4,2"')]
    parts += [rect(19 + 10 * i, 27, 7, 23, coil, 1.2, coil_ink, 1) for i in range(5)]
    parts += [rect(20, 55, 46, 5, "#c0c4ca" if on else "#e2e3e5", 1.2, ink, 1)]  # the cable's flange
    if on:
        parts += [f'<circle cx="80" cy="17" r="13" fill="#2ea043" stroke="#1a6b2b" stroke-width="{sw}"/>',
                  poly([(76, 10), (76, 24), (87, 17)], 0, "#ffffff", "#ffffff", True)]
    else:
        parts += [f'<circle cx="80" cy="17" r="13" fill="#8c939c" stroke="#5d636b" stroke-width="{sw}"/>',
                  rect(74.5, 11.5, 11, 11, "#ffffff", 0, "#ffffff", 1)]
    svg(name, w, h, parts, "motor " + ("on: coils lit, run mark" if on else "off: coils dark, stop mark"),
        os.path.join(DATA, "Images"))


def main():
    global OUT
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("folder", nargs="?", default=OUT, help="the folder of the actuator drawings")
    parser.add_argument("--picture-lists", metavar="TOOL", help="draws the picture lists with TOOL afterwards")
    args = parser.parse_args()
    OUT = args.folder
    os.makedirs(OUT, exist_ok=True)
    group_stators()
    gears()
    sliders()
    strokes()
    arrows()
    diagrams()
    dimensions()
    walls()
    motor("MotorOn.svg", True)
    motor("MotorOff.svg", False)
    if args.picture_lists:
        lists = os.path.join(DATA, "PackInst", "ImageLists")
        subprocess.run([args.picture_lists, OUT, lists], check=True,
                       env=dict(os.environ, QT_QPA_PLATFORM="offscreen"))


if __name__ == "__main__":
    main()
