#!/usr/bin/python3
"""Times commands in interleaved rounds, each run on a fresh copy of a medium, and prints
medians. On a machine whose speed drifts over minutes this compares fairer than hyperfine,
which runs all runs of one command before the next.

  bench/interleaved.py MEDIUM COPY ROUNDS NAME=COMMAND...

Before every run COPY is replaced by a copy of MEDIUM (cp -a) and the disk synced; COMMAND
runs through the shell and should work on COPY. Example (P3 of two builds beside the floor):

  bench/interleaved.py /tmp/m /tmp/c 10 "before=old/orvo-convert convert /tmp/c --unmark $ROWS --yes" \\
      "after=build/src/cli/orvo-convert convert /tmp/c --unmark $ROWS --yes" \\
      "floor=/usr/bin/python3 bench/rename_floor.py /tmp/c"
"""
import os
import shutil
import statistics
import subprocess
import sys
import time


def timed_run(medium, copy, command):
    """Replaces COPY by a fresh copy of MEDIUM, syncs, runs COMMAND; its wall time in s."""
    shutil.rmtree(copy, ignore_errors=True)
    subprocess.run(["cp", "-a", medium, copy], check=True)
    os.sync()
    start = time.perf_counter()
    subprocess.run(command, shell=True, check=True, stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    return time.perf_counter() - start


def main():
    if len(sys.argv) < 5:
        sys.exit(__doc__)
    medium, copy, rounds = sys.argv[1], sys.argv[2], int(sys.argv[3])
    commands = [arg.split("=", 1) for arg in sys.argv[4:]]
    times = {name: [] for name, _ in commands}
    for _ in range(rounds):
        for name, command in commands:
            times[name].append(timed_run(medium, copy, command))
    last = commands[-1][0]
    for name, values in times.items():
        ratio = statistics.median(values) / statistics.median(times[last])
        print(f"{name:10s} median {statistics.median(values) * 1000:7.1f} ms  "
              f"min {min(values) * 1000:7.1f} ms  {ratio:.2f}x {last}")
    shutil.rmtree(copy, ignore_errors=True)


if __name__ == "__main__":
    main()
