# The large corpus file the whole-program benchmarks share, built from files every Debian
# machine has. Sourced, not run.

corpus_sources=(/usr/include /usr/share/perl /usr/share/perl5 /usr/lib/python3 /usr/lib/python3.* /usr/share/doc)

# make_big_file PATH: one file of at least 300 MB of headers, scripts and documentation,
# repeated; kept when it already exists.
make_big_file() {
  local big=$1 tmp=$1.once
  [ -s "$big" ] && return 0
  find "${corpus_sources[@]}" -type f \( -name '*.h' -o -name '*.py' -o -name '*.pm' -o -name '*.pl' \
    -o -name 'copyright' -o -name '*.txt' -o -name '*.rst' \) -size -2M -print0 2>/dev/null |
    xargs -0 cat 2>/dev/null | LC_ALL=C tr -d '\000' >"$tmp"
  : >"$big"
  while [ "$(stat -c %s "$big")" -lt $((300 * 1024 * 1024)) ]; do cat "$tmp" >>"$big"; done
  rm -f "$tmp"
}
