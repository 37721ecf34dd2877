#!/usr/bin/env bash
# Times whole runs of the tarnwell tool from outside, as a user meets them: `tarnwell fill`
# with each edition named, beside `tarnwell convert` of the same file (reading the PNG and
# writing it again, the yardstick every fill is measured against), on a photo-like layer with
# holes, scratches and a cut-out object drawn by make_fill_layer (bench/fill).
#
#   scripts/bench-fill.sh [--runs N] [--side PIXELS] [--cores LIST] [--editions LIST] [--build DIR]
#                         [--tool PATH]
#
#   --runs N        timed runs of each command (default 5), after one run of each not counted;
#                   the commands take turns, so a drift of the machine's speed touches them alike
#   --side PIXELS   the layer's side (default 4096)
#   --cores LIST    processor counts to run on, e.g. "1 all" (default "all"); each run is bound
#                   to that many processors, and more than one count adds the speed-up from
#                   the fewest to the most at the end
#   --editions LIST editions to fill with (default "e d")
#   --build DIR     the build to time (default build/, the native release build; it is built
#                   first when its tool, modules or the layer drawer are missing or stale)
#   --tool PATH     another tarnwell to time (with the modules beside it), for instance one built
#                   from an older commit; the layer is still drawn by DIR's make_fill_layer
#
# For each command it prints the median, fastest and slowest wall time, the median time as a
# multiple of the round trip's (run by run: each run's ratio to the round trip beside it, then
# their median), the median peak resident memory of the process, and that peak as a multiple
# of the layer's RGBA size.
set -euo pipefail
cd "$(dirname "$0")/.."

runs=5 side=4096 cores="all" editions="e d" build=build tool=
while (($#)); do
  case $1 in
    --runs) runs=$2; shift 2 ;;
    --side) side=$2; shift 2 ;;
    --cores) cores=${2//,/ }; shift 2 ;;
    --editions) editions=${2//,/ }; shift 2 ;;
    --build) build=$2; shift 2 ;;
    --tool) tool=$2; shift 2 ;;
    -h|--help) sed -n '2,/^set -euo/p' "$0" | sed '$d; s/^# \{0,1\}//'; exit 0 ;;
    *) echo "bench-fill.sh: unknown argument '$1' (see --help)" >&2; exit 2 ;;
  esac
done

if [[ ! -f $build/build.ninja ]]; then
  cmake -S . -B "$build" -G Ninja >/dev/null
fi
targets=(make_fill_layer)
if [[ -z $tool ]]; then
  tool=$build/host/tarnwell
  targets+=(tarnwell)
  for ed in $editions; do targets+=("tarnwell_$ed"); done
fi
ninja -C "$build" "${targets[@]}" >/dev/null

work=$(mktemp -d "${TMPDIR:-/tmp}/bench-fill.XXXXXX")
trap 'rm -rf "$work"' EXIT
"$build/bench/fill/make_fill_layer" "$work/layer.png" "$side"

python3 - "$tool" "$work" "$runs" "$side" "$cores" "$editions" <<'EOF'
import os, statistics, subprocess, sys, time

tool, work, runs, side, cores, editions = sys.argv[1:]
runs, side = int(runs), int(side)
layer = os.path.join(work, "layer.png")
available = sorted(os.sched_getaffinity(0))
layer_mib = side * side * 4 / 2**20

commands = [("PNG round trip (convert)", [tool, "convert", "--quiet", layer, os.path.join(work, "copy.png")])]
for ed in editions.split():
    commands.append((f"fill --edition {ed}",
                     [tool, "fill", "--quiet", "--edition", ed, layer, os.path.join(work, f"filled-{ed}.png")]))

def run_once(argv, cpus):
    start = time.monotonic()
    child = subprocess.Popen(argv, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE,
                             preexec_fn=lambda: os.sched_setaffinity(0, cpus))
    _, status, usage = os.wait4(child.pid, 0)
    wall = time.monotonic() - start
    message = child.stderr.read().decode(errors="replace")
    child.stderr.close()
    code = os.waitstatus_to_exitcode(status)
    if code != 0:
        sys.exit(f"bench-fill: {' '.join(argv)} failed with status {code}: {message.strip()}")
    return wall, usage.ru_maxrss / 1024.0  # MiB

medians = {}
for count in cores.split():
    n = len(available) if count == "all" else min(int(count), len(available))
    cpus = set(available[:n])
    times = {name: [] for name, _ in commands}
    peaks = {name: [] for name, _ in commands}
    for _, argv in commands:
        run_once(argv, cpus)  # not counted: files and modules into the caches
    for _ in range(runs):
        for name, argv in commands:
            wall, peak = run_once(argv, cpus)
            times[name].append(wall)
            peaks[name].append(peak)
    base = times[commands[0][0]]
    print(f"\n{side} x {side} RGBA layer ({layer_mib:.0f} MiB), {n} processor{'s' if n > 1 else ''}, "
          f"{runs} runs each")
    print(f"{'command':<26}{'median s':>10}{'min s':>8}{'max s':>8}{'x trip':>8}{'peak MiB':>10}{'x layer':>9}")
    for name, _ in commands:
        t = times[name]
        ratio = statistics.median(a / b for a, b in zip(t, base))
        peak = statistics.median(peaks[name])
        medians[(name, n)] = statistics.median(t)
        print(f"{name:<26}{statistics.median(t):>10.2f}{min(t):>8.2f}{max(t):>8.2f}{ratio:>8.2f}"
              f"{peak:>10.0f}{peak / layer_mib:>9.2f}")

counts = sorted({n for _, n in medians})
if len(counts) > 1:
    lo, hi = counts[0], counts[-1]
    print(f"\nspeed-up from {lo} to {hi} processors (median over median)")
    for name, _ in commands:
        print(f"{name:<26}{medians[(name, lo)] / medians[(name, hi)]:>10.2f}")
EOF
