#!/usr/bin/env python3
"""Cost of a walking frame against the number of soldiers in play, and memory per soldier.

Writes bench scenes with the player's army of 127 walking down a wide track past N enemy armies
of 127 standing in lanes beside it, runs each in its own `phalanx-sim bench` process pinned to one
core (its peak resident memory as the kernel counts it for that process alone), and writes the
figures as JSON lines and as an SVG plot of cost per frame and cost per soldier against soldiers
in play.

    scripts/crowd_scaling.py [--sim build/release/apps/phalanx-sim/phalanx-sim] [--cpu 3]
                             [--armies 1,2,4,9,20,41,62] [--rounds 3]   (each round runs every size once)
                             [--out build/crowd-scaling] [--svg docs/crowd_scaling.svg]
"""
import argparse
import json
import os
import statistics
import subprocess
import sys
import tempfile

ARMY = 127
REPO = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
LANES = [-14, 14, -28, 28, -42, 42]  # x of the enemy lanes; the player walks at x = 0
ROW = 20.0                            # z between enemy armies in one lane
FIRST_ROW = 25.0


def army(name, position, template):
    return {
        "name": name,
        "position": position,
        "components": [{
            "type": "CrowdPositioner",
            "childrenPrefab": {"template": template},
            "maxPositions": ARMY,
            "aliveStart": ARMY,
            "xMovementCenter": position[0],
            "LerpXMovementCenter": position[0],
        }],
    }


def scene(enemies, folder):
    rows = (enemies + len(LANES) - 1) // len(LANES)
    length = FIRST_ROW + ROW * rows + 40
    objects = [
        {"name": "Main Camera", "tag": "MainCamera", "position": [0, 12, -14], "rotation": [35, 0, 0],
         "components": [{"type": "Camera"}]},
        {"name": "Track", "position": [0, -0.5, length / 2 - 20],
         "components": [{"type": "Collider", "shape": "box", "size": [2 * (max(LANES) + 12), 1, length]}]},
        {"name": "DragToMove"},
    ]
    player = army("TargetPlayerFlock", [0, 0, 0], "PlayerSoldier")
    player["tag"] = "FlockPoint"
    player["children"] = [{"name": "JoystickCanvas", "components": [{"type": "Canvas"}, {"type": "Joystick"}]}]
    player["components"].append({"type": "TargetMovement", "Joystick": {"ref": "./JoystickCanvas"},
                                 "dragToMove": {"ref": "DragToMove"}, "maxForwardSpeed": 10})
    objects.append(player)
    for k in range(enemies):
        lane, row = LANES[k % len(LANES)], k // len(LANES)
        objects.append(army(f"Enemy{k}", [lane, 0, FIRST_ROW + ROW * row], "EnemySoldier"))
    return {"format": 1, "name": f"Walk past {enemies} armies",
            "include": [os.path.relpath(os.path.join(REPO, "levels", "templates", "soldiers.json"), folder)],
            "objects": objects}


def bench(enemies, name):
    names = ["TargetPlayerFlock"] + [f"Enemy{k}" for k in range(enemies)]
    steps = [{"call": f"{n}:CrowdPositioner.AddArmy", "args": [1, "SHIELD"]} for n in names]
    steps += [{"frames": 1}, {"touch": True}, {"frames": 1}]
    steps += [{"expect": f"{n}:CrowdPositioner.currentActiveChildren", "equals": ARMY} for n in names]
    return {"comment": f"the player's army of {ARMY} walking 600 frames past {enemies} enemy armies of {ARMY} in "
                       "lanes beside the track (written by scripts/crowd_scaling.py)",
            "scene": f"scenes/{name}.json", "seed": 1, "frames": 600, "steps": steps}


def run(sim, out, name, cpu):
    """One bench in its own process: its JSON line and the process's peak resident memory (KB)."""
    # taskset pins itself and then becomes the bench (exec), so the child waited for here is the
    # bench itself, and wait4 gives that one process's own peak, as no figure over all children would.
    cmd = ["taskset", "-c", str(cpu), sim, "bench", "--dir", out, name]
    with tempfile.TemporaryFile() as stdout, tempfile.TemporaryFile() as stderr:
        child = subprocess.Popen(cmd, stdout=stdout, stderr=stderr, cwd=REPO)
        _, status, usage = os.wait4(child.pid, 0)
        child.returncode = os.waitstatus_to_exitcode(status)
        stdout.seek(0)
        stderr.seek(0)
        text, errors = stdout.read().decode(), stderr.read().decode()
    if child.returncode != 0:
        sys.exit(f"{' '.join(cmd)} failed:\n{errors}")
    return json.loads(text.strip().splitlines()[-1]), usage.ru_maxrss  # kilobytes on Linux


def svg(points, path):
    w, h, left, right, top, bottom = 640, 400, 70, 70, 30, 50
    xs = [p["soldiers"] for p in points]
    frame = [p["median_ms"] for p in points]
    per = [1000.0 * p["median_ms"] / p["soldiers"] for p in points]  # microseconds per soldier
    xmax, fmax, pmax = max(xs) * 1.05, max(frame) * 1.1, max(per) * 1.3
    px = lambda x: left + (w - left - right) * x / xmax
    pf = lambda v: h - bottom - (h - top - bottom) * v / fmax
    pp = lambda v: h - bottom - (h - top - bottom) * v / pmax
    out = [f'<svg xmlns="http://www.w3.org/2000/svg" width="{w}" height="{h}" font-family="sans-serif" font-size="12">',
           f'<rect width="{w}" height="{h}" fill="white"/>',
           f'<line x1="{left}" y1="{h - bottom}" x2="{w - right}" y2="{h - bottom}" stroke="black"/>',
           f'<line x1="{left}" y1="{top}" x2="{left}" y2="{h - bottom}" stroke="#1f5fbf"/>',
           f'<line x1="{w - right}" y1="{top}" x2="{w - right}" y2="{h - bottom}" stroke="#c0392b"/>',
           f'<text x="{w / 2}" y="{h - 12}" text-anchor="middle">soldiers in play</text>',
           f'<text x="14" y="{h / 2}" transform="rotate(-90 14 {h / 2})" text-anchor="middle" fill="#1f5fbf">'
           'ms per frame (median)</text>',
           f'<text x="{w - 14}" y="{h / 2}" transform="rotate(90 {w - 14} {h / 2})" text-anchor="middle" '
           'fill="#c0392b">µs per soldier</text>']
    for i in range(6):
        x = xmax * i / 5
        out.append(f'<text x="{px(x):.1f}" y="{h - bottom + 16}" text-anchor="middle">{x:.0f}</text>')
        out.append(f'<text x="{left - 6}" y="{pf(fmax * i / 5) + 4:.1f}" text-anchor="end" fill="#1f5fbf">'
                   f'{fmax * i / 5:.2f}</text>')
        out.append(f'<text x="{w - right + 6}" y="{pp(pmax * i / 5) + 4:.1f}" fill="#c0392b">{pmax * i / 5:.3f}</text>')
    for values, scale, colour in ((frame, pf, "#1f5fbf"), (per, pp, "#c0392b")):
        line = " ".join(f"{px(x):.1f},{scale(v):.1f}" for x, v in zip(xs, values))
        out.append(f'<polyline points="{line}" fill="none" stroke="{colour}" stroke-width="2"/>')
        out += [f'<circle cx="{px(x):.1f}" cy="{scale(v):.1f}" r="3" fill="{colour}"/>' for x, v in zip(xs, values)]
    out.append("</svg>")
    os.makedirs(os.path.dirname(os.path.abspath(path)), exist_ok=True)
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n")[0])
    ap.add_argument("--sim", default=os.path.join(REPO, "build/release/apps/phalanx-sim/phalanx-sim"))
    ap.add_argument("--cpu", type=int, default=3)
    ap.add_argument("--armies", default="1,2,4,9,20,41,62", help="enemy armies per run, smallest first")
    ap.add_argument("--rounds", type=int, default=3, help="runs per size; the median of their medians is kept")
    ap.add_argument("--out", default=os.path.join(REPO, "build/crowd-scaling"))
    ap.add_argument("--svg", default=os.path.join(REPO, "docs/crowd_scaling.svg"))
    args = ap.parse_args()
    counts = sorted(int(a) for a in args.armies.split(","))
    os.makedirs(os.path.join(args.out, "scenes"), exist_ok=True)
    names = []
    for enemies in counts:
        name = f"walk-scaling-{enemies}"
        with open(os.path.join(args.out, "scenes", name + ".json"), "w") as f:
            json.dump(scene(enemies, os.path.join(args.out, "scenes")), f, indent=1)
        with open(os.path.join(args.out, name + ".json"), "w") as f:
            json.dump(bench(enemies, name), f, indent=1)
        names.append(name)
    # Every round runs each size once, smallest first: a machine whose speed drifts (other work
    # filling the shared cache) then weighs on all sizes alike instead of on the last ones.
    runs = {name: [] for name in names}
    for _ in range(args.rounds):
        for name in names:
            runs[name].append(run(args.sim, args.out, name, args.cpu))
    points = []
    for name in names:
        line = dict(runs[name][0][0])
        line["median_ms"] = statistics.median(r[0]["median_ms"] for r in runs[name])
        line["p99_ms"] = statistics.median(r[0]["p99_ms"] for r in runs[name])
        line["medians_ms"] = [r[0]["median_ms"] for r in runs[name]]
        line["peak_rss_kb"] = statistics.median(r[1] for r in runs[name])
        points.append(line)
        print(json.dumps(line), flush=True)
    base, top = points[0], points[-1]
    ratio = (top["median_ms"] / top["soldiers"]) / (base["median_ms"] / base["soldiers"])
    # The same ratio within each round (both sizes run minutes apart at most), and its spread.
    by_round = [(t / top["soldiers"]) / (b / base["soldiers"]) for b, t in zip(base["medians_ms"], top["medians_ms"])]
    memory = (top["peak_rss_kb"] - base["peak_rss_kb"]) / (top["soldiers"] - base["soldiers"])
    print(json.dumps({"cost_per_soldier_ratio": round(ratio, 3), "from_soldiers": base["soldiers"],
                      "to_soldiers": top["soldiers"], "ratio_by_round": [round(r, 3) for r in by_round],
                      "ratio_by_round_median": round(statistics.median(by_round), 3),
                      "memory_kb_per_soldier": round(memory, 2)}))
    svg(points, args.svg)


if __name__ == "__main__":
    main()
