#!/usr/bin/env python3
# SPDX-License-Identifier: Apache-2.0
# Times two shell commands in alternating pairs (A B, B A, A B, ...) and
# prints one row: the median of each side and their ratio. Alternating keeps
# a slow spell of the machine from falling on one side only, and the median
# keeps one bad run from moving the figure, as means of runs in a row do.
#   pairs.py LABEL TARGET 'CMD A' 'CMD B' [BYTES_A BYTES_B]
# TARGET is the largest ratio that meets the goal ("-" for none). With the
# byte counts the ratio is per byte: (time A / BYTES_A) / (time B / BYTES_B).
# The environment gives RUNS (pairs, 11 by default) and RESULTS (a file the
# row is appended to, tab-separated, for the summary).
import os
import statistics
import subprocess
import sys
import time


def run(cmd):
    start = time.perf_counter()
    done = subprocess.run(cmd, shell=True, stdout=subprocess.DEVNULL)
    elapsed = time.perf_counter() - start
    if done.returncode != 0:
        sys.exit(f"pairs.py: '{cmd}' exited with {done.returncode}")
    return elapsed


def main():
    label, target, cmd_a, cmd_b = sys.argv[1:5]
    bytes_a, bytes_b = (int(n) for n in sys.argv[5:7]) if len(sys.argv) > 6 else (1, 1)
    runs = int(os.environ.get("RUNS", "11"))
    run(cmd_a), run(cmd_b)  # warm the caches
    a, b = [], []
    for i in range(runs):
        if i % 2 == 0:
            a.append(run(cmd_a)), b.append(run(cmd_b))
        else:
            b.append(run(cmd_b)), a.append(run(cmd_a))
    ma, mb = statistics.median(a), statistics.median(b)
    ratio = (ma / bytes_a) / (mb / bytes_b)
    verdict = "" if target == "-" else ("ok" if ratio <= float(target) else "MISSED")
    goal = "" if target == "-" else f"(goal <= {target})"
    print(f"  {label:44} {ma * 1000:9.1f} ms {mb * 1000:9.1f} ms  {ratio:6.2f} x {goal:13} {verdict}")
    results = os.environ.get("RESULTS")
    if results:
        with open(results, "a") as f:
            f.write(f"{label}\t{ma:.6f}\t{mb:.6f}\t{ratio:.4f}\t{target}\t{verdict}\n")


if __name__ == "__main__":
    main()
