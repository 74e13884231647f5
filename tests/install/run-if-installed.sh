#!/bin/sh
# run-if-installed.sh TOOL ARG... : runs TOOL, or exits 77 (skipped) when it is not installed.
command -v "$1" >/dev/null 2>&1 || { echo "$1 is not installed"; exit 77; }
exec "$@"
