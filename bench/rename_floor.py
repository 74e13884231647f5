#!/usr/bin/python3
"""The file work of unregistering the first photograph of every survey area, done by hand:
in each record folder the first file is deleted and every later one takes the name of the
one before it. The floor for `orvo-convert convert --unmark` of the same rows."""
import os
import sys

work = os.path.join(sys.argv[1], "SURVEY", "TISEKI", "WORK")
for folder in sorted(os.listdir(work)):
    path = os.path.join(work, folder)
    names = sorted(os.listdir(path))
    if not names:
        continue
    os.unlink(os.path.join(path, names[0]))
    for before, name in zip(names, names[1:]):
        os.rename(os.path.join(path, name), os.path.join(path, before))
