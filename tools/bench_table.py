#!/usr/bin/env python3
"""Prints the speed table of the engine's hot paths from the results that tools/bench-table.sh
gathered in one folder: <bench>.json from Google Benchmark (medians of repetitions) and
<script>.txt from the explore scene's scripts. Each row sets the engine's figure beside its
baseline measured in the same run, and the ratio beside its goal; a row whose benchmark is not
in the results says "missing".
    tools/bench_table.py <results folder>"""
import json
import os
import re
import sys

NS_PER_UNIT = {"ns": 1, "us": 1e3, "ms": 1e6, "s": 1e9}


def read_json(path):
    """The results file, or nothing when it is absent or cut short (a benchmark that failed)."""
    try:
        with open(path) as f:
            return json.load(f)
    except (OSError, ValueError):
        return {}


class Results:
    def __init__(self, folder):
        self.folder = folder
        self.runs = {}

    def _load(self, bench):
        if bench not in self.runs:
            path = os.path.join(self.folder, bench + ".json")
            runs = {}
            for run in read_json(path).get("benchmarks", []):
                # The median of the repetitions, or the one run without repetitions.
                if run.get("run_type") == "aggregate" and run.get("aggregate_name") != "median":
                    continue
                if not run.get("error_occurred"):
                    # Timed by the clock on the wall, a benchmark's name ends in "/real_time".
                    name = run.get("run_name", run["name"])
                    runs[name[:-len("/real_time")] if name.endswith("/real_time") else name] = run
            self.runs[bench] = runs
        return self.runs[bench]

    def value(self, bench, name, field):
        """A run's time in ns ("real_time" or "cpu_time") or one of its counters; None if absent."""
        run = self._load(bench).get(name)
        if run is None or field not in run:
            return None
        if field in ("real_time", "cpu_time"):
            return run[field] * NS_PER_UNIT[run.get("time_unit", "ns")]
        return run[field]

    def text(self, script):
        path = os.path.join(self.folder, script + ".txt")
        return open(path).read() if os.path.exists(path) else ""


class Row:
    """One measure: figures are callables over Results returning a number or None."""

    def __init__(self, measure, baseline_label, baseline, engine, goal, unit, at_least=False,
                 goal_label=None):
        self.measure, self.baseline_label = measure, baseline_label
        self.baseline, self.engine = baseline, engine
        self.goal, self.unit, self.at_least = goal, unit, at_least
        self.goal_label = goal_label

    def cells(self, results):
        base = self.baseline(results) if self.baseline else None
        engine = self.engine(results)
        if engine is None or (self.baseline and base is None):
            return [self.measure, self.baseline_label, "", "", "", goal_text(self), "missing"]
        ratio = engine / base if self.baseline else engine
        met = ratio >= self.goal if self.at_least else ratio <= self.goal
        return [self.measure, self.baseline_label, number(base, self.unit) if self.baseline else "",
                number(engine, self.unit), ratio_text(ratio) if self.baseline else "",
                goal_text(self), "met" if met else "not met"]


def number(value, unit):
    if value is None:
        return ""
    if unit == "ns":
        for limit, suffix, scale in ((1e9, "s", 1e9), (1e6, "ms", 1e6), (1e3, "us", 1e3)):
            if value >= limit:
                return "%.3g %s" % (value / scale, suffix)
        return "%.3g ns" % value
    return "%.4g%s" % (value, unit)


def ratio_text(ratio):
    return "%.4gx" % ratio


def goal_text(row):
    if row.goal_label:
        return row.goal_label
    bound = ("%gx" % row.goal) if row.baseline else ("%g" % row.goal)
    return ("at least " if row.at_least else "at most ") + bound


def time_of(bench, name, field="cpu_time"):
    return lambda r: r.value(bench, name, field)


def counter_of(bench, name, counter, scale=1):
    """A counter, times scale (1e9 for a counter of seconds shown in ns)."""
    def read(r):
        value = r.value(bench, name, counter)
        return None if value is None else value * scale
    return read


def difference(a, b):
    """a - b, for a frame's cost less what it spends without the part measured."""
    return lambda r: None if a(r) is None or b(r) is None else a(r) - b(r)


def explore_count(label):
    """A per-frame median from bench_explore_gl_calls.sh's summary line."""
    def read(r):
        m = re.search(r"explore frame, median: (\d+) GL calls, (\d+) immediate-mode calls, "
                      r"(\d+) immediate vertices", r.text("explore_gl_calls"))
        return None if not m else float(m.group({"calls": 1, "vertices": 3}[label]))
    return read


def explore_per_primitive(group):
    """Nanoseconds per primitive from bench_explore_fps.sh's summary line: the engine's
    explore frame (group 1) or the limit program's frame of as many primitives (group 2)."""
    def read(r):
        m = re.search(r"explore frame per primitive: engine (\d+) ns, limit program (\d+) ns",
                      r.text("explore_fps"))
        return None if not m else float(m.group(group))
    return read


def rows():
    table = [
        Row("Area path search, 256 x 256 (largest area), 20% walls (expansions per second)",
            "plain grid A*",
            counter_of("bench_areapath", "BM_walled_grid_plain_astar", "items_per_second"),
            counter_of("bench_areapath", "BM_walled_grid_area_search", "items_per_second"),
            0.5, "/s", at_least=True),
        Row("Two-tile path in a 2048 x 2048 area", "the same in 64 x 64",
            time_of("bench_areapath", "BM_two_tiles_64"),
            time_of("bench_areapath", "BM_two_tiles_2048"), 2, "ns"),
        Row("Terrain altitude change, 256 x 256 (compile alone)", "full compile",
            difference(time_of("bench_terrain", "terrain_compile_256/mode:0/draw:0", "real_time"),
                       time_of("bench_terrain", "terrain_compile_256/mode:2/draw:0", "real_time")),
            difference(time_of("bench_terrain", "terrain_compile_256/mode:1/draw:0", "real_time"),
                       time_of("bench_terrain", "terrain_compile_256/mode:2/draw:0", "real_time")),
            1 / 50, "ns", goal_label="at most 1/50"),
        Row("Routing, 5,000 gateway nodes", "1,000 nodes",
            time_of("bench_gateways", "BM_route/1000"),
            time_of("bench_gateways", "BM_route/5000"), 6, "ns"),
    ]
    for kind, number_of_kind in (("line", 1), ("collide", 2), ("path", 3), ("union", 4)):
        def scaling(sprites, counter, scale=1, kind=number_of_kind):
            return counter_of("bench_world",
                              "world_update_scaling/sprites:%d/mover:%d" % (sprites, kind), counter,
                              scale)
        # ns_per_sprite is an inverted rate: seconds per sprite.
        table.append(Row("World update per sprite, 50,000 sprites, %s movers" % kind,
                         "1,000 sprites", scaling(1000, "ns_per_sprite", 1e9),
                         scaling(50000, "ns_per_sprite", 1e9), 1.3, "ns"))
        table.append(Row("World update, 50,000 sprites, %s movers: allocations per update" % kind,
                         "", None, scaling(50000, "allocs_per_update"), 0, "", goal_label="none"))
    table += [
        Row("Explore scene, GL calls per frame", "", None, explore_count("calls"), 1500, ""),
        Row("Explore scene, immediate vertices per frame", "", None, explore_count("vertices"),
            200, ""),
        Row("Explore frame per primitive", "limit program", explore_per_primitive(2),
            explore_per_primitive(1), 1.5, "ns"),
    ]
    for cubes in (1000, 3000, 10000):
        for shadows in (0, 1):
            name = "/cubes:%d/shadows:%d" % (cubes, shadows)
            table.append(Row("Frame of %s lit cubes, shadows %s" % (format(cubes, ","),
                                                                  "on" if shadows else "off"),
                             "limit program",
                             counter_of("bench_frame", "bm_limit_frame" + name, "frame_ms"),
                             counter_of("bench_frame", "bm_explore_frame" + name, "frame_ms"),
                             1.5, " ms"))
    # s_per_command is an inverted rate: seconds per recorded command.
    for name, label in (("play", "played"), ("skip", "skipped ahead through"),
                        ("dump", "listed by -dumpreplay")):
        table.append(Row("Recording of 200 KB frames %s, per command" % label,
                         "read as before the payload check",
                         counter_of("bench_replay_playback", name + "_before", "s_per_command",
                                    1e9),
                         counter_of("bench_replay_playback", name, "s_per_command", 1e9),
                         1.2, "ns"))
    for name, label in (("call_round_trip", ""), ("call_round_trip_long_names", ", long names")):
        table.append(Row("Engine-to-script call" + label, "bare lua_pcall",
                         time_of("bench_script_call", "bare_pcall"),
                         time_of("bench_script_call", name), 2, "ns"))
    return table


def main():
    results = Results(sys.argv[1])
    header = ["Measure", "Baseline", "Baseline value", "Engine", "Ratio", "Goal", ""]
    lines = [header] + [row.cells(results) for row in rows()]
    widths = [max(len(line[i]) for line in lines) for i in range(len(header))]
    for i, line in enumerate(lines):
        print("| " + " | ".join(cell.ljust(w) for cell, w in zip(line, widths)) + " |")
        if i == 0:
            print("|" + "|".join("-" * (w + 2) for w in widths) + "|")


if __name__ == "__main__":
    main()
