#!/usr/bin/env bash
# Pattern-list benchmark: vlk against GNU grep and ugrep (each when installed) on -F -f
# lists of 1k, 10k and 100k identifiers taken from /usr/include, plain, -i and -w, on a
# 1 MB slice of the corpus file (bench/corpus.sh) and on the whole ~300 MB of it; with the
# compile time (the search of an empty file) and its peak memory, and two regex rows.
# Output goes to a pipe, as hyperfine --output=pipe feeds it.
#
#   bench/pattern_lists.sh [vlk binary]   BENCH_DIR: where the corpus is built (shared with
#                                          whole_program.sh); RUNS: runs per command and
#                                          round on small inputs (default 5), BIG_RUNS on the
#                                          big file (default 2); ROUNDS: rounds per row
#                                          (default 3); SIZES (default "1k 10k 100k"), MODES
#                                          (default "plain i w"), ROWS (default "slice big
#                                          compile regex"): what to run; VLK_BEFORE: a second
#                                          vlk binary run side by side; PEER_TIMEOUT: seconds
#                                          a tool may take before it is left out of a row
#                                          (default 60); PREPARE_ONLY=1: build the inputs
#                                          and stop
#
# The commands of a row take turns round by round, so that a change in the machine's load
# (it is shared) falls on all of them alike; medians are over the runs of every round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vlk=${1:-$root/build/release/src/core/vlk}
dir=${BENCH_DIR:-/tmp/vlk-bench}
runs=${RUNS:-5}
big_runs=${BIG_RUNS:-2}
rounds=${ROUNDS:-3}
sizes=${SIZES:-1k 10k 100k}
modes=${MODES:-plain i w}
rows=${ROWS:-slice big compile regex}
before=${VLK_BEFORE:-}
command -v hyperfine >/dev/null || { echo "pattern_lists.sh: hyperfine is needed (apt-get install hyperfine)" >&2; exit 2; }
[ -x /usr/bin/time ] || { echo "pattern_lists.sh: /usr/bin/time is needed (apt-get install time)" >&2; exit 2; }
[ -x "$vlk" ] || { echo "pattern_lists.sh: no vlk at $vlk" >&2; exit 2; }
mkdir -p "$dir"
export LC_ALL=C.UTF-8

# shellcheck source=bench/corpus.sh
. "$root/bench/corpus.sh"
make_big_file "$dir/big.txt"
# The first MB of the corpus, cut at a line end: C headers.
if [ ! -s "$dir/slice1m.txt" ]; then
  head -c 1048576 "$dir/big.txt" | python3 -c '
import sys
d = sys.stdin.buffer.read()
sys.stdout.buffer.write(d[:d.rfind(b"\n") + 1])' >"$dir/slice1m.txt"
fi
: >"$dir/empty.txt"
# Distinct identifiers of four or more characters from the headers, in a fixed random
# order; each list is the start of the next longer one.
if [ ! -s "$dir/words_100k.txt" ]; then
  find /usr/include -type f -name '*.h' -print0 | LC_ALL=C sort -z | xargs -0 cat |
    grep -aoE '\b[A-Za-z_][A-Za-z0-9_]{3,}\b' | LC_ALL=C sort -u | python3 -c '
import random, sys
words = sys.stdin.read().split()
random.Random(19).shuffle(words)
for n, name in ((1000, "1k"), (10000, "10k"), (100000, "100k")):
    with open(sys.argv[1] + "/words_" + name + ".txt", "w") as f:
        f.write("\n".join(words[:n]) + "\n")' "$dir"
fi
[ "${PREPARE_ONLY:-0}" = 1 ] && { echo "inputs ready in $dir"; exit 0; }

have() { command -v "$1" >/dev/null; }
results=$dir/pattern_lists.md
memory=$dir/pattern_lists_memory.md
printf '| work | vlk [s] |%s grep [s] | ugrep [s] | best peer | vlk / best |\n|:---|---:|%s---:|---:|:---|---:|\n' \
  "${before:+ vlk before [s] |}" "${before:+---:|}" >"$results"
printf '| work | vlk [MB] |%s grep [MB] | ugrep [MB] | vlk / grep |\n|:---|---:|%s---:|---:|---:|\n' \
  "${before:+ vlk before [MB] |}" "${before:+---:|}" >"$memory"

# Appends one table row of medians over the rounds' exports (files $4...); tools named in $3
# (a list of "name=seconds") ran out of time in the trial run and show as "> seconds".
report() {
  local name=$1 slow=$2; shift 2
  python3 - "$name" "${before:+1}" "$slow" "$@" >>"$results" <<'PY'
import json, statistics, sys
name, has_before = sys.argv[1], sys.argv[2] == "1"
times = {}
for f in sys.argv[4:]:
    for r in json.load(open(f))["results"]:
        times.setdefault(r["command"], []).extend(r["times"])
med = {k: statistics.median(v) for k, v in times.items()}
slow = {k.replace("_", " "): v for k, v in (x.split("=") for x in sys.argv[3].split())}
peers = {k: v for k, v in med.items() if k in ("grep", "ugrep")}
for k in ("grep", "ugrep"):
    if k in slow:
        peers.setdefault(k, float("inf"))
best = min(peers, key=peers.get) if peers else None
def cell(k):
    if k in slow: return "> %s" % slow[k]
    return "%.3f" % med[k] if k in med else "-"
cols = [name, cell("vlk")] + ([cell("vlk before")] if has_before else []) + [cell("grep"), cell("ugrep")]
ratio = "-"
if best and "vlk" in med and peers[best] != float("inf"):
    ratio = "%.2f" % (med["vlk"] / peers[best])
elif "vlk" in med and best:
    ratio = "< %.2f" % (med["vlk"] / float(slow[best]))
cols += [best or "-", ratio]
print("| " + " | ".join(cols) + " |")
PY
}

# Arguments as one command line for hyperfine; none of them holds a single quote.
quote() { local a out=""; for a in "$@"; do out+=" '$a'"; done; echo "${out# }"; }

# row NAME RUNS TARGET ARGS...: the same arguments for every tool; grep also gets those in
# $grep_extra (-E for the regex rows). A trial run of each tool gives its count and leaves
# out of the timed runs any tool that takes longer than $PEER_TIMEOUT seconds.
limit=${PEER_TIMEOUT:-60}
grep_extra=()
row() {
  local name=$1 n=$2 target=$3; shift 3
  local args cmds=() slow="" counts=""
  args=$(quote "$@" "$target")
  local tools=(vlk)
  [ -n "$before" ] && tools+=("vlk before")
  have grep && tools+=(grep)
  have ugrep && tools+=(ugrep)
  local t prog extra c
  for t in "${tools[@]}"; do
    extra=()
    case $t in
      vlk) prog=$vlk ;; "vlk before") prog=$before ;;
      grep) prog=grep; extra=("${grep_extra[@]}") ;; ugrep) prog=ugrep ;;
    esac
    if c=$(timeout "$limit" "$prog" "${extra[@]}" "$@" "$target" 2>/dev/null | cat; exit "${PIPESTATUS[0]}"); [ "$?" = 124 ]; then
      slow+=" $t=$limit"
      continue
    fi
    counts+=" ${t// /_}:${c:-0}"
    cmds+=(-n "$t" "$prog $(quote "${extra[@]}" "$@" "$target")")
  done
  local jsons=() round
  for round in $(seq "$rounds"); do
    if [ ${#cmds[@]} -gt 0 ]; then
      hyperfine -N --output=pipe --warmup 1 --runs "$n" -i --export-json "$dir/row$round.json" "${cmds[@]}" >/dev/null 2>&1
    else
      echo '{"results": []}' >"$dir/row$round.json"
    fi
    jsons+=("$dir/row$round.json")
  done
  report "$name" "${slow// vlk before=/ vlk_before=}" "${jsons[@]}"
  # The counts should agree; a difference is shown, not hidden (the tools' -w and Unicode
  # case folding differ in corners).
  local first="" differ=0 x
  for x in $counts; do
    [ -z "$first" ] && first=${x#*:}
    [ "${x#*:}" != "$first" ] && differ=1
  done
  [ "$differ" = 1 ] && echo "$name: counts differ:$counts" >&2
  return 0
}

# Peak resident memory in MB of one run.
peak() {
  /usr/bin/time -o "$dir/time.txt" -f %M "$@" 2>/dev/null | cat >/dev/null
  tail -1 "$dir/time.txt" | awk '{ printf "%.0f", $1 / 1024 }'
}

mem_row() {
  local name=$1; shift
  local v b="" g="-" u="-"
  v=$(peak "$vlk" "$@")
  [ -n "$before" ] && b="$(peak "$before" "$@") |"
  have grep && g=$(peak grep "$@")
  have ugrep && u=$(peak ugrep "$@")
  printf '| %s | %s |%s %s | %s | %s |\n' "$name" "$v" "${b:+ $b}" "$g" "$u" \
    "$(awk -v a="$v" -v b="$g" 'BEGIN { if (b > 0) printf "%.2f", a / b; else print "-" }')" >>"$memory"
}

flag() { case $1 in plain) ;; *) echo "-$1" ;; esac; }

for size in $sizes; do
  words=$dir/words_$size.txt
  for mode in $modes; do
    f=$(flag "$mode")
    label="-c ${f:+$f }-F -f $size words"
    args=(-c ${f:+"$f"} -F -f "$words")
    case " $rows " in *" slice "*) row "$label, 1 MB" "$runs" "$dir/slice1m.txt" "${args[@]}" ;; esac
    case " $rows " in *" big "*) row "$label, 300 MB" "$big_runs" "$dir/big.txt" "${args[@]}" ;; esac
    case " $rows " in
      *" compile "*)
        row "$label, empty file" "$runs" "$dir/empty.txt" "${args[@]}"
        mem_row "$label, empty file" "${args[@]}" "$dir/empty.txt"
        ;;
    esac
  done
done
case " $rows " in
  *" regex "*)
    grep_extra=(-E)
    row "-c '(foo|bar).*baz', 300 MB" "$big_runs" "$dir/big.txt" -c '(foo|bar).*baz'
    row "-c '[A-Z]{4}[0-9]{3}', 300 MB" "$big_runs" "$dir/big.txt" -c '[A-Z]{4}[0-9]{3}'
    grep_extra=()
    ;;
esac

cat "$results"
echo
cat "$memory"
