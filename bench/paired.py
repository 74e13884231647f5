#!/usr/bin/python3
"""Times two commands in paired rounds, each run on a fresh copy of a medium, and prints the
median of the per-round ratios B/A with the medians of both.

  bench/paired.py MEDIUM COPY ROUNDS COMMAND_A COMMAND_B

Before every run COPY is replaced by a copy of MEDIUM (cp -a) and the disk synced; each
command runs through the shell and should work on COPY. The order within a round alternates
(A then B, then B then A), because the first run after a copy is not timed like the second
on every machine. A round's ratio compares two runs a second apart, so the median ratio
resolves changes of a few per cent that the drift of a shared machine hides in plain medians.
Example (a build against the one before it):

  bench/paired.py /tmp/m /tmp/c 16 "old/orvo-convert convert /tmp/c --unmark $ROWS --yes" \\
      "build/src/cli/orvo-convert convert /tmp/c --unmark $ROWS --yes"
"""
import shutil
import statistics
import sys

from interleaved import timed_run


def main():
    if len(sys.argv) != 6:
        sys.exit(__doc__)
    medium, copy, rounds, a, b = sys.argv[1], sys.argv[2], int(sys.argv[3]), sys.argv[4], sys.argv[5]
    times_a, times_b, ratios = [], [], []
    for i in range(rounds):
        if i % 2:
            tb = timed_run(medium, copy, b)
            ta = timed_run(medium, copy, a)
        else:
            ta = timed_run(medium, copy, a)
            tb = timed_run(medium, copy, b)
        times_a.append(ta)
        times_b.append(tb)
        ratios.append(tb / ta)
    shutil.rmtree(copy, ignore_errors=True)
    print("A median %.1f ms  B median %.1f ms  paired median B/A %.3f" %
          (statistics.median(times_a) * 1e3, statistics.median(times_b) * 1e3,
           statistics.median(ratios)))


if __name__ == "__main__":
    main()
