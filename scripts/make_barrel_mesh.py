#!/usr/bin/env python3
"""Writes content/meshes/Barrel.obj: a wooden barrel (a convex lathe solid, bulging at the middle)
with flat end caps, explicit normals and texture coordinates. Right-handed file axes (+Y up),
faces counter-clockwise seen from outside, as OBJ files are; the loader turns them into ours."""
import math
import os
import sys

SEGMENTS = 28          # around
RINGS = 12             # along the height
HEIGHT = 1.2           # m
R_END, R_MID = 0.34, 0.42


def radius(t):  # t in 0..1 bottom to top: a parabola through the ends and the bulge
    return R_END + (R_MID - R_END) * (1.0 - (2.0 * t - 1.0) ** 2)


def main(path):
    v, vt, vn, faces = [], [], [], []

    def vert(p, uv, n):
        v.append(p)
        vt.append(uv)
        vn.append(n)
        return len(v)  # OBJ indices are 1-based

    # Side: rings of vertices with the lathe normal (seam duplicated for the texture).
    rows = []
    for r in range(RINGS + 1):
        t = r / RINGS
        y = -HEIGHT / 2 + HEIGHT * t
        rad = radius(t)
        drdy = (R_MID - R_END) * (-4.0 * (2.0 * t - 1.0)) / HEIGHT
        row = []
        for s in range(SEGMENTS + 1):
            a = 2.0 * math.pi * s / SEGMENTS
            c, si = math.cos(a), math.sin(a)
            n = (c, -drdy, si)
            ln = math.sqrt(sum(x * x for x in n))
            row.append(vert((rad * c, y, rad * si), (s / SEGMENTS, t), tuple(x / ln for x in n)))
        rows.append(row)
    for r in range(RINGS):
        for s in range(SEGMENTS):
            a, b = rows[r][s], rows[r][s + 1]
            c, d = rows[r + 1][s + 1], rows[r + 1][s]
            # Counter-clockwise seen from outside (right-handed): a, d, c and a, c, b.
            faces.append((a, d, c))
            faces.append((a, c, b))

    # End caps: fans around a centre vertex.
    for top in (False, True):
        y = HEIGHT / 2 if top else -HEIGHT / 2
        ny = 1.0 if top else -1.0
        centre = vert((0.0, y, 0.0), (0.5, 0.5), (0.0, ny, 0.0))
        rim = []
        for s in range(SEGMENTS):
            a = 2.0 * math.pi * s / SEGMENTS
            c, si = math.cos(a), math.sin(a)
            rim.append(vert((R_END * c, y, R_END * si), (0.5 + 0.5 * c, 0.5 + 0.5 * si), (0.0, ny, 0.0)))
        for s in range(SEGMENTS):
            p, q = rim[s], rim[(s + 1) % SEGMENTS]
            faces.append((centre, q, p) if top else (centre, p, q))

    with open(path, "w") as f:
        f.write("# Barrel: made by scripts/make_barrel_mesh.py\n")
        f.write("mtllib Barrel.mtl\n")
        for p in v:
            f.write("v %.6f %.6f %.6f\n" % p)
        for uv in vt:
            f.write("vt %.6f %.6f\n" % uv)
        for n in vn:
            f.write("vn %.6f %.6f %.6f\n" % n)
        f.write("usemtl Wood\n")
        for face in faces:
            f.write("f " + " ".join("%d/%d/%d" % (i, i, i) for i in face) + "\n")
    with open(os.path.join(os.path.dirname(path), "Barrel.mtl"), "w") as f:
        f.write("# Barrel material: made by scripts/make_barrel_mesh.py\n")
        f.write("newmtl Wood\nKd 0.55 0.34 0.17\n")


if __name__ == "__main__":
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "content", "meshes")
    main(sys.argv[1] if len(sys.argv) > 1 else os.path.join(root, "Barrel.obj"))
