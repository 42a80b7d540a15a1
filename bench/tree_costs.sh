#!/usr/bin/env bash
# Fixed costs: start-up on a one-line file, one-thread and parallel searches of many small
# files, and the file listing, beside GNU grep, git grep, ugrep and find (each when
# installed). Trees: 100,000 small files with ignore rules, and the kernel source of
# Debian's linux-source-6.1 package made a git repository with its own .gitignore files.
#
#   bench/tree_costs.sh [vlk binary]   BENCH_DIR: where the trees are built (default: a new
#                                      temporary directory, removed at the end), RUNS: runs
#                                      per command and round (default 5), ROUNDS: rounds per
#                                      row (default 3), VLK_BEFORE: a second vlk binary
#                                      measured in the same rows, ROWS: a regular expression
#                                      choosing rows by name
#
# The commands of a row take turns round by round, so that a change in the machine's load
# (it is shared) falls on all of them alike; medians are over the runs of every round.
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
vlk=${1:-$root/build/release/src/core/vlk}
runs=${RUNS:-5}
rounds=${ROUNDS:-3}
rows=${ROWS:-.}
command -v hyperfine >/dev/null || { echo "tree_costs.sh: hyperfine is needed" >&2; exit 2; }
[ -x "$vlk" ] || { echo "tree_costs.sh: no vlk at $vlk" >&2; exit 2; }
if [ -n "${BENCH_DIR:-}" ]; then
  dir=$BENCH_DIR
  mkdir -p "$dir"
else
  dir=$(mktemp -d "${TMPDIR:-/tmp}/vlk-tree-costs.XXXXXX")
  trap 'rm -rf "$dir"' EXIT
fi
export LC_ALL=C.UTF-8
have() { command -v "$1" >/dev/null; }
# No automatic gc after the commit: it would run in the background and make the gc here fail.
commit_all() { git add -A && git -c gc.auto=0 -c user.name=bench -c user.email=bench@localhost commit -qm tree && git gc -q; }

# 100,000 files of four lines in 1,000 directories, and an ignored file in each directory.
small=$dir/small
if [ ! -d "$small/.git" ]; then
  rm -rf "$small"
  mkdir -p "$small"
  (cd "$small" && python3 - <<'PY'
import os
words = "alpha beta gamma delta epsilon zeta eta theta iota kappa lambda mu".split()
for d in range(100):
    for s in range(10):
        p = f"d{d:02}/s{s}"
        os.makedirs(p)
        for f in range(100):
            i = d * 1000 + s * 100 + f
            with open(f"{p}/f{f:03}.txt", "w") as fh:
                for k in range(4):
                    fh.write(f"{words[(i + k) % 12]} line {k} of file {i}\n")
        with open(f"{p}/skip.tmp", "w") as fh:
            fh.write("ignored\n")
with open(".gitignore", "w") as fh:
    fh.write("*.tmp\nbuild/\n")
PY
  git init -q . && commit_all)
fi

# The kernel tree. The top .gitignore ends with the Debian packaging rules, whose "/*"
# ignores the whole tree; they are cut.
kernel=$dir/linux
tarball=$(ls /usr/src/linux-source-6.1.tar.* 2>/dev/null | head -1 || true)
if [ ! -d "$kernel/.git" ]; then
  [ -n "$tarball" ] || { echo "tree_costs.sh: apt-get install linux-source-6.1 first" >&2; exit 2; }
  rm -rf "$kernel" "$dir/linux-source-6.1"
  tar -xf "$tarball" -C "$dir"
  mv "$dir/linux-source-6.1" "$kernel"
  cut_at=$(grep -n '^# Debian packaging' "$kernel/.gitignore" | cut -d: -f1 || true)
  if [ -n "$cut_at" ]; then
    head -n $((cut_at - 2)) "$kernel/.gitignore" >"$kernel/.gitignore.new"
    mv "$kernel/.gitignore.new" "$kernel/.gitignore"
  fi
  (cd "$kernel" && git init -q . && commit_all)
fi
printf 'hello world\n' >"$dir/one.txt"

results=$dir/results.md
: >"$results"
vlks=(-n vlk "$vlk")
[ -n "${VLK_BEFORE:-}" ] && vlks+=(-n "vlk (before)" "$VLK_BEFORE")

# row NAME DIR VLK-ARGS -- PEER-NAME PEER-COMMAND ... : one table of medians (FACTOR
# multiplies the runs).
row() {
  local name=$1 cwd=$2; shift 2
  [[ $name =~ $rows ]] || return 0
  local vargs=()
  while [ "$1" != -- ]; do vargs+=("$1"); shift; done
  shift
  local cmds=()
  local i=0
  while [ $i -lt ${#vlks[@]} ]; do
    cmds+=(-n "${vlks[$((i + 1))]} ${vargs[*]}" "${vlks[$((i + 2))]} ${vargs[*]}")
    i=$((i + 3))
  done
  while [ $# -gt 0 ]; do
    local peer=$1 command=$2; shift 2
    have "$peer" && cmds+=(-n "$command" "$command")
  done
  local jsons=()
  for round in $(seq "$rounds"); do
    (cd "$cwd" && hyperfine -N --output=pipe --warmup 1 --runs $((runs * ${FACTOR:-1})) -i \
      --export-json "$dir/row$round.json" "${cmds[@]}" >/dev/null 2>&1)
    jsons+=("$dir/row$round.json")
  done
  {
    echo "## $name"
    python3 - "${jsons[@]}" <<'PY'
import json, statistics, sys
rounds = [json.load(open(f))["results"] for f in sys.argv[1:]]
print("| command | median [ms] | user [ms] | system [ms] | ratio to vlk |")
print("|:---|---:|---:|---:|---:|")
base = None
for i, first in enumerate(rounds[0]):
    times = [t for rows in rounds for t in rows[i]["times"]]
    median = statistics.median(times)
    user = statistics.mean(rows[i]["user"] for rows in rounds)
    system = statistics.mean(rows[i]["system"] for rows in rounds)
    base = base or median
    name = first["command"].replace("|", "\\|")
    print("| %s | %.1f | %.1f | %.1f | %.2f |" % (name, median * 1000, user * 1000, system * 1000,
                                                  median / base))
PY
    echo
  } >>"$results"
}

lit=irq_domain_add_linear
# Start-up takes milliseconds: many more runs.
FACTOR=40 row "start-up: literal search of a 1-line file" "$dir" hello one.txt -- \
  grep "grep hello one.txt" ugrep "ugrep hello one.txt" git "git grep --no-index hello one.txt"
row "kernel tree: -j1 -n literal" "$kernel" -j1 -n $lit -- \
  git "git grep --threads=1 -n $lit" grep "grep -rn --exclude-dir=.git $lit ." \
  ugrep "ugrep -J1 -rn --ignore-files $lit ."
row "kernel tree: -n literal, all threads" "$kernel" -n $lit -- \
  git "git grep -n $lit" ugrep "ugrep -rn --ignore-files $lit ."
row "kernel tree: --files" "$kernel" --files -- \
  find "find . -path ./.git -prune -o -type f -print" git "git ls-files"
row "kernel tree: -j1 --files" "$kernel" -j1 --files -- \
  find "find . -path ./.git -prune -o -type f -print"
row "100k files: -j1 literal" "$small" -j1 epsilon -- \
  git "git grep --threads=1 epsilon" grep "grep -r --exclude-dir=.git --exclude=*.tmp epsilon ." \
  ugrep "ugrep -J1 -r --ignore-files epsilon ."
row "100k files: literal, all threads" "$small" epsilon -- \
  git "git grep epsilon" ugrep "ugrep -r --ignore-files epsilon ."
row "100k files: --files" "$small" --files -- \
  find "find . -path ./.git -prune -o -type f -print" git "git ls-files"
row "100k files: -j1 --files" "$small" -j1 --files -- \
  find "find . -path ./.git -prune -o -type f -print"

cat "$results"
