#!/bin/bash
# Whole-process benchmarks of orvo-convert, each beside its floor in the same run, then the
# Google benchmarks. Usage: bench/run.sh [BUILD_DIR]
#   AREAS, PHOTOS  size of the synthetic medium (default 100 x 200 = 20,000 photographs)
#   RUNS           hyperfine runs per command (default 5)
#   ORVO_CONVERT   the program to measure (default BUILD_DIR/src/cli/orvo-convert)
set -euo pipefail

ROOT=$(cd "$(dirname "$0")/.." && pwd)
BUILD=$(cd "${1:-$ROOT/build}" && pwd)
AREAS=${AREAS:-100}
PHOTOS=${PHOTOS:-200}
RUNS=${RUNS:-5}
CONVERT=${ORVO_CONVERT:-$BUILD/src/cli/orvo-convert}
MAKE_MEDIUM=$BUILD/bench/make_medium
RENAME_FLOOR=$BUILD/bench/rename_floor
PYTHON=/usr/bin/python3

for tool in hyperfine xmllint /usr/bin/time "$PYTHON" "$CONVERT" "$MAKE_MEDIUM" "$RENAME_FLOOR"; do
    command -v "$tool" >/dev/null || { echo "run.sh: $tool is missing (make deps, make build)"; exit 1; }
done

WORK=$(mktemp -d "${TMPDIR:-/tmp}/orvo-bench.XXXXXX")
trap 'rm -rf "$WORK"' EXIT
MEDIUM=$WORK/medium
COPY=$WORK/copy
"$MAKE_MEDIUM" "$MEDIUM" "$AREAS" "$PHOTOS"
XMLS=("$MEDIUM/INDEX_D.XML" "$MEDIUM/SURVEY/SURVEY.XML" "$MEDIUM/SURVEY/TISEKI/SURV_TSK.XML")
FILES=$(find "$MEDIUM/SURVEY/TISEKI/WORK" -type f | wc -l)
XML_BYTES=$(cat "${XMLS[@]}" | wc -c)
echo "Medium: $AREAS areas x $PHOTOS photographs = $FILES files, XML $XML_BYTES bytes"

# xmllint reads "Shift_JIS" as strict Shift_JIS and stops at the first CP932 character (①):
# the floor parses the same bytes declared as CP932.
FLOOR_XML=$WORK/floor-xml
mkdir -p "$FLOOR_XML"
for i in "${!XMLS[@]}"; do
    sed '1s/encoding="Shift_JIS"/encoding="CP932"/' "${XMLS[$i]}" >"$FLOOR_XML/$i.xml"
done
xmllint --noout "$FLOOR_XML"/*.xml

# ratio JSON: mean of command 0 / mean of command 1 of a hyperfine export.
ratio() {
    "$PYTHON" -c 'import json,sys
r = json.load(open(sys.argv[1]))["results"]
print("%.3f s vs floor %.3f s: ratio %.2f (target <= %s)" % (r[0]["mean"], r[1]["mean"], r[0]["mean"] / r[1]["mean"], sys.argv[2]))' "$1" "$2"
}
SUMMARY=()

echo; echo "== P1 inspect vs xmllint --noout of the three XML files + stat walk of the record folders"
hyperfine --warmup 1 --runs "$RUNS" --export-json "$WORK/p1.json" \
    -n "orvo-convert inspect" "$CONVERT inspect $MEDIUM" \
    -n "floor" "xmllint --noout $FLOOR_XML/0.xml $FLOOR_XML/1.xml $FLOOR_XML/2.xml && find $MEDIUM/SURVEY/TISEKI/WORK -type f -printf '%s %p\n'" \
    --output=null
SUMMARY+=("P1 inspect: $(ratio "$WORK/p1.json" 1.5)")

echo; echo "== P2 check vs inspect on the same medium, every management file validated against a DTD"
# The generated medium names a DTD for INDEX_D.XML only: its copy gets a DTD for SURVEY.XML and a
# DOCTYPE and DTD for SURV_TSK.XML (every element the file uses, ANY content, CP932 as media
# carry them), so the check validates all three files. It exits 1 on its findings (-i).
CHECKED=$WORK/checked
cp -a "$MEDIUM" "$CHECKED"
"$PYTHON" - "$CHECKED" <<'PY'
import re, sys
root = sys.argv[1]
def dtd_of(text):
    elements = sorted(set(re.findall(r'<([^/!?\s>]+)', text)))
    attributes = sorted(set(re.findall(r'<([^/!?\s>]+)\s+([^\s=>]+)\s*=', text)))
    return "".join("<!ELEMENT %s ANY>\r\n" % e for e in elements) + \
        "".join("<!ATTLIST %s %s CDATA #IMPLIED>\r\n" % a for a in attributes)
survey = open(root + "/SURVEY/SURVEY.XML", encoding="cp932", newline="").read()
dtd = re.search(r'<!DOCTYPE\s+\S+\s+SYSTEM\s+"([^"]+)"', survey).group(1)
open(root + "/SURVEY/" + dtd, "w", encoding="cp932", newline="").write(dtd_of(survey))
path = root + "/SURVEY/TISEKI/SURV_TSK.XML"
tsk = open(path, encoding="cp932", newline="").read()
if "<!DOCTYPE" not in tsk:
    end = tsk.index("?>") + 2
    tsk = tsk[:end] + '\r\n<!DOCTYPE SURV_DATA SYSTEM "SURV_TSK.DTD">' + tsk[end:]
    open(path, "w", encoding="cp932", newline="").write(tsk)
    open(root + "/SURVEY/TISEKI/SURV_TSK.DTD", "w", encoding="cp932", newline="").write(dtd_of(tsk))
PY
{ "$CONVERT" check "$CHECKED" --json || true; } | "$PYTHON" -c 'import json,sys,collections
r = json.load(sys.stdin)
print("check findings:", r["errors"], "errors,", r["warnings"], "warnings:",
      dict(collections.Counter(f["code"] for f in r["findings"])))'
hyperfine -i --warmup 1 --runs "$RUNS" --export-json "$WORK/p2.json" \
    -n "orvo-convert check" "$CONVERT check $CHECKED" \
    -n "orvo-convert inspect" "$CONVERT inspect $CHECKED" \
    --output=null
SUMMARY+=("P2 check vs inspect: $(ratio "$WORK/p2.json" 2)")

echo; echo "== P3 convert --unmark (first row of every area) vs os.rename loop, fresh copy each run"
ROWS=$("$CONVERT" inspect "$MEDIUM" --json | "$PYTHON" -c 'import json,sys
seen, rows = set(), []
for d in json.load(sys.stdin)["deliverables"]:
    if d["areaNo"] not in seen:
        seen.add(d["areaNo"]); rows.append(str(d["row"]))
print(",".join(rows))')
hyperfine --runs "$RUNS" --export-json "$WORK/p3.json" \
    --prepare "rm -rf $COPY && cp -a $MEDIUM $COPY && sync" \
    -n "orvo-convert convert --unmark" "$CONVERT convert $COPY --unmark $ROWS --yes" \
    -n "floor" "$PYTHON $ROOT/bench/rename_floor.py $COPY" \
    --output=null
SUMMARY+=("P3 convert: $(ratio "$WORK/p3.json" 1.5)")
hyperfine --runs "$RUNS" --export-json "$WORK/p3n.json" \
    --prepare "rm -rf $COPY && cp -a $MEDIUM $COPY && sync" \
    -n "orvo-convert convert --unmark" "$CONVERT convert $COPY --unmark $ROWS --yes" \
    -n "native floor" "$RENAME_FLOOR $COPY" \
    --output=null
SUMMARY+=("P3 convert vs native floor: $(ratio "$WORK/p3n.json" 1.3)")

# The conversion's system calls at a tenth and at the full size: linear in the rows.
if command -v strace >/dev/null; then
    echo; echo "== P3 system calls of the conversion (strace -c -f)"
    SMALL=$WORK/small
    "$MAKE_MEDIUM" "$SMALL" "$((AREAS / 10 > 0 ? AREAS / 10 : 1))" "$PHOTOS"
    for medium in "$SMALL" "$MEDIUM"; do
        rm -rf "$COPY" && cp -a "$medium" "$COPY"
        files=$(find "$COPY/SURVEY/TISEKI/WORK" -type f | wc -l)
        rows=$(seq 1 "$PHOTOS" "$files" | paste -sd,)
        strace -c -f -o "$WORK/strace.txt" "$CONVERT" convert "$COPY" --unmark "$rows" --yes >/dev/null 2>&1
        calls=$(awk '$NF == "total" {print $(NF-2)}' "$WORK/strace.txt")
        line="$files rows: $calls system calls, $(awk -v c="$calls" -v f="$files" 'BEGIN {printf "%.2f", c / f}') per row"
        echo "$line"
        SUMMARY+=("P3 syscalls, $line")
    done
fi

echo; echo "== P4 peak memory of inspect (/usr/bin/time -v)"
LIMIT_KB=$(((3 * XML_BYTES + 50 * 1024 * 1024) / 1024))
PEAK_KB=0
for _ in 1 2 3; do
    kb=$( { /usr/bin/time -v "$CONVERT" inspect "$MEDIUM" >/dev/null; } 2>&1 |
        awk -F': ' '/Maximum resident set size/ {print $2}')
    [ "$kb" -gt "$PEAK_KB" ] && PEAK_KB=$kb
done
SUMMARY+=("P4 peak RSS of inspect: $PEAK_KB kB vs limit $LIMIT_KB kB (3 x $XML_BYTES B + 50 MB): ratio $(awk -v p="$PEAK_KB" -v l="$LIMIT_KB" 'BEGIN {printf "%.2f", p / l}') (target <= 1)")
echo "${SUMMARY[-1]}"

P5=$(find "$BUILD" -name gui_list_bench -type f -perm -u+x | head -1)
if [ -n "$P5" ]; then
    echo; echo "== P5 one mark toggled in a 20,000-row list, view refreshed (QBENCHMARK)"
    QT_QPA_PLATFORM=offscreen "$P5" | tee "$WORK/p5.txt"
    SUMMARY+=("P5 toggle + refresh: $(awk '/msecs per iteration/ {print $(NF-7), "ms"}' "$WORK/p5.txt" | head -1) (target <= 50 ms)")
fi

if [ -x "$BUILD/bench/orvo_bench" ]; then
    echo; echo "== Google benchmarks"
    "$BUILD/bench/orvo_bench" --benchmark_min_time=0.2
fi

echo; echo "== Summary ($(nproc) cores, $(uptime | sed 's/.*load average/load average/'))"
printf '%s\n' "${SUMMARY[@]}"
