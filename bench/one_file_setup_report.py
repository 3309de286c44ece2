#!/usr/bin/env python3
"""Prints the figures of one run of one_file_setup_bench.sh from its results file: sizes,
packing times, medians of the per-round time ratios and the stub's peak memory, each against
its goal."""
import statistics
import sys

SIZE_GOAL = 0.8
TIME_GOAL = 0.8
MEMORY_GOAL = 256 * 1024 * 1024
MIB = 1024 * 1024


def read(path):
    info, runs, packs, sizes = {}, [], {}, {}
    with open(path, encoding="utf-8") as results:
        for line in results:
            words = line.split()
            if not words:
                continue
            if words[0] == "run":
                _, round_, payload, side, status, *fields = words
                values = dict(f.split("=", 1) for f in fields)
                runs.append((int(round_), payload, side, status, values))
            elif words[0] == "pack":
                packs[(words[1], words[2])] = float(words[3])
            elif words[0] == "size":
                sizes[(words[1], words[2])] = int(words[3])
            else:
                info[words[0]] = line[len(words[0]):].strip()
    return info, runs, packs, sizes


def verdict(value, goal):
    return "meets the goal" if value <= goal else f"misses the goal by {value / goal - 1:.0%}"


def main(path):
    info, runs, packs, sizes = read(path)
    for key in ("date", "machine", "wine", "makensis", "load-start", "load-end", "rounds", "streams"):
        if key in info:
            print(f"{key}: {info[key]}")
    failed = [r for r in runs if r[3] != "ok"]

    print("\nsize of the one file (goal: ours at most 0.8x the reference)")
    for payload in ("sample", "large"):
        ours, theirs = sizes.get((payload, "glt")), sizes.get((payload, "nsis"))
        if ours and theirs:
            ratio = ours / theirs
            print(f"  {payload:6}  ours {ours:>11,} B  reference {theirs:>11,} B  ratio {ratio:.3f}  "
                  f"{verdict(ratio, SIZE_GOAL)}")
    print("\ntime to make the file (wall, this machine)")
    for payload in ("sample", "large"):
        if (payload, "glt") in packs:
            print(f"  {payload:6}  glt-pack {packs[(payload, 'glt')]:.1f} s   makensis {packs[(payload, 'nsis')]:.1f} s")

    measured = [r for r in runs if r[0] > 0 and r[3] == "ok"]
    print("\nstart to installed, wall time (goal: ours at most 0.8x the reference; medians of the measured rounds)")
    for payload in ("sample", "large"):
        ours = {r[0]: float(r[4]["seconds"]) for r in measured if r[1] == payload and r[2] == "glt"}
        theirs = {r[0]: float(r[4]["seconds"]) for r in measured if r[1] == payload and r[2] == "nsis"}
        both = sorted(set(ours) & set(theirs))
        if not both:
            print(f"  {payload:6}  no round where both sides succeeded")
            continue
        ratios = [ours[r] / theirs[r] for r in both]
        median = statistics.median(ratios)
        print(f"  {payload:6}  ours {statistics.median(ours.values()):.3f} s  reference "
              f"{statistics.median(theirs.values()):.3f} s  ratio {median:.3f} "
              f"({min(ratios):.3f}-{max(ratios):.3f}, {len(both)} rounds)  {verdict(median, TIME_GOAL)}")
        print("          per round: " + "  ".join(f"{r}: {ours[r]:.2f}/{theirs[r]:.2f}" for r in both))
    folder = [float(r[4]["seconds"]) for r in measured if r[1] == "large" and r[2] == "folder"]
    if folder:
        print(f"  large   the payload folder's setup.exe -s alone (no unpacking): {statistics.median(folder):.3f} s "
              f"(median of {len(folder)})")

    print("\npeak memory of the installer's own process, over every round (goal: the stub at most 256 MiB)")
    for payload in ("sample", "large"):
        for side in ("glt", "nsis"):
            values = [r[4] for r in runs if r[1] == payload and r[2] == side and r[3] == "ok"]
            if not values:
                continue
            working = max(int(v["peak_working_set"]) for v in values)
            private = max(int(v["peak_private"]) for v in values)
            line = (f"  {payload:6} {'ours' if side == 'glt' else 'reference':9}  working set {working / MIB:7.1f} MiB"
                    f"  private {private / MIB:7.1f} MiB")
            if side == "glt":
                line += "  " + verdict(working, MEMORY_GOAL)
            print(line)

    if failed:
        print("\nfailed runs:")
        for round_, payload, side, status, _ in failed:
            print(f"  round {round_} {payload} {side}: {status}")
    return 1 if failed else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1]))
