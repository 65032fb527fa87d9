#!/usr/bin/env bash
# OpenGL calls per frame of the sample game's explore scene: plays the recorded walk of
# explore_playback.sh with a preloaded call counter and reports, over the explore frames,
# the median of all GL calls, of the immediate-mode calls (vertex, texture coordinate,
# normal and colour between glBegin and glEnd) and of the immediate vertices alone, then
# the 20 functions called most, as calls per frame. Counts do not move with the load.
#   bench/bench_explore_gl_calls.sh [build folder, default build-bench]
source "$(dirname "$0")/explore_playback.sh"
# Every GL function the game or GLU links directly gets a wrapper; glBegin and glEnd have
# their own in the shim.
glu="$(ldd "$build/ossaway" | awk '$1 ~ /^libGLU\.so/ {print $3}')"
nm -D --undefined-only "$build/ossaway" $glu | awk '$2 ~ /^gl[A-Z]/ && $2 !~ /^glX/ {print $2}' |
  grep -vx -e glBegin -e glEnd | sort -u | awk '{print "GL_ENTRY(" $1 ", " NR - 1 ")"}' \
  > "$work/gl_call_counter_names.h"
cc -O2 -shared -fPIC -I"$work" -o "$work/gl_call_counter.so" "$root/bench/gl_call_counter_shim.c" -ldl
GL_CALLS_FILE="$work/calls.txt" LD_PRELOAD="$work/gl_call_counter.so" play_explore_walk

python3 - "$work/calls.txt" "$frames_recorded" <<'PY'
import collections, re, statistics, sys
immediate = re.compile(r"^gl(Vertex|TexCoord|MultiTexCoord|Normal|Color)[0-9]")
frames = []
for line in open(sys.argv[1]):
    calls = collections.Counter()
    for item in line.split():
        name, outside, inside = item.rsplit(":", 2)
        calls[name] += int(outside) + int(inside)
        if immediate.match(name):
            calls["(immediate)"] += int(inside)
            if name.startswith("glVertex"):
                calls["(immediate vertices)"] += int(inside)
    frames.append(calls)
explore = frames[len(frames) // 5:]
def median(key):
    return statistics.median(sum(v for k, v in f.items() if not k.startswith("(")) if key is None
                             else f[key] for f in explore)
print("frames replayed %d (recorded %s), explore frames counted %d"
      % (len(frames), sys.argv[2], len(explore)))
print("explore frame, median: %d GL calls, %d immediate-mode calls, %d immediate vertices"
      % (median(None), median("(immediate)"), median("(immediate vertices)")))
totals = collections.Counter()
for f in explore:
    totals.update({k: v for k, v in f.items() if not k.startswith("(")})
print("calls per explore frame (mean), top 20:")
for name, total in totals.most_common(20):
    print("  %-28s %8.1f" % (name, total / len(explore)))
PY
