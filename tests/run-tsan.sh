#!/bin/bash
# Runs a test binary built with ThreadSanitizer. gcc 12's TSan cannot start on kernels that
# randomize mmap with more bits than it knows ("unexpected memory mapping"); the binary is
# then run again with address-space randomization off for that one process.
set -uo pipefail
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1}
log=$(mktemp)
trap 'rm -f "$log"' EXIT
"$@" 2>&1 | tee "$log"
status=$?
if [ "$status" -ne 0 ] && grep -q "unexpected memory mapping" "$log"; then
    echo "run-tsan.sh: TSan cannot map its shadow memory here; running again without ASLR"
    setarch "$(uname -m)" -R "$@"
    status=$?
fi
exit "$status"
