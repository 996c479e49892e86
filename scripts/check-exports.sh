#!/usr/bin/env bash
# Checks a built library's exports against the export table (src/api/export_table.inc).
#
#   check-exports.sh <tavro.dll> <objdump> <export_table.inc>
#       The DLL exports every BUILT row at its ordinal and nothing else, and imports only
#       system DLLs (KERNEL32, msvcrt, oleaut32). Prints the ordinals still PLANNED, if any.
#   check-exports.sh --so <libtavro.so> <nm> <export_table.inc>
#       The shared library's dynamic symbol table defines only TAVRO_/Vk_ names, and exactly
#       the BUILT ones.
#
# The tool outputs it compares are kept next to the library (or in $TAVRO_CHECK_DIR) as
# <library>.*.txt, to read when the check fails. $CMAKE names the cmake program (default cmake).
# Exit code: 0 when the library matches, 1 when it does not, 2 on a usage or tool error.
set -u
set -o pipefail

usage() {
  echo "usage: check-exports.sh <tavro.dll> <objdump> <export_table.inc>" >&2
  echo "       check-exports.sh --so <libtavro.so> <nm> <export_table.inc>" >&2
  exit 2
}

mode=dll
if [ "${1:-}" = "--so" ]; then
  mode=so
  shift
fi
[ "$#" -eq 3 ] || usage
lib=$1
tool=$2
table=$3
cmake=${CMAKE:-cmake}
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
export_list=$here/../cmake/export_list.cmake

for f in "$lib" "$table" "$export_list"; do
  if [ ! -f "$f" ]; then
    echo "check-exports: no such file: $f" >&2
    exit 2
  fi
done

out_dir=${TAVRO_CHECK_DIR:-$(dirname "$lib")}
mkdir -p "$out_dir" || exit 2
out=$out_dir/$(basename "$lib")
dump=$out.dump.txt        # the tool's full output
exports=$out.exports.txt  # "ordinal name" (DLL) or "name" (.so), sorted
imports=$out.imports.txt  # DLL names, one a line
rows=$out.table.txt       # "ordinal name state", as export_list.cmake writes it
built=$out.built.txt      # the BUILT rows as "ordinal name"

if ! "$cmake" -DTABLE="$table" -DOUT="$rows" -DFORMAT=list -P "$export_list"; then
  echo "check-exports: could not read the export table $table" >&2
  exit 2
fi
awk '$3 == "BUILT" { print $1, $2 }' "$rows" | sort -n > "$built" || exit 2

failures=0
fail() {
  echo "FAIL: $*"
  failures=$((failures + 1))
}

# Reports every line of a file of findings under one heading; counts one failure per line.
fail_each() {
  local heading=$1 file=$2 line
  while IFS= read -r line; do
    fail "$heading: $line"
  done < "$file"
}

# Compresses sorted ordinals (one a line on stdin) into "1-7, 18-98, 120".
ranges() {
  awk '
    function flush() {
      if (start == "") return
      out = out sep (start == prev ? start : start "-" prev)
      sep = ", "
    }
    { if (start != "" && $1 == prev + 1) { prev = $1; next } flush(); start = $1; prev = $1 }
    END { flush(); print (out == "" ? "none" : out) }'
}

if [ "$mode" = dll ]; then
  if ! "$tool" -p "$lib" > "$dump"; then
    echo "check-exports: $tool -p $lib failed" >&2
    exit 2
  fi
  # objdump numbers the rows of the [Ordinal/Name Pointer] table from 0; the ordinal is that
  # index plus the table's Ordinal Base.
  awk '
    /^Ordinal Base/ { base = $3 }
    /^\[Ordinal\/Name Pointer\] Table/ { inside = 1; next }
    inside && /^[[:space:]]*$/ { inside = 0 }
    inside && match($0, /\[ *[0-9]+\]/) {
      index_text = substr($0, RSTART + 1, RLENGTH - 2)
      print index_text + base, $NF
    }' "$dump" | sort -n > "$exports" || exit 2
  # The address table holds every exported ordinal, named or not ("+base[ n]" is the ordinal).
  awk '
    /^Export Address Table -- Ordinal Base/ { inside = 1; next }
    inside && /^[[:space:]]*$/ { inside = 0 }
    inside && match($0, /\+base\[ *[0-9]+\]/) {
      text = substr($0, RSTART + 6, RLENGTH - 7)
      print text + 0
    }' "$dump" | sort -n > "$out.ordinals.txt" || exit 2
  awk '/^[[:space:]]*DLL Name:/ { print $3 }' "$dump" > "$imports" || exit 2
else
  if ! "$tool" -D --defined-only "$lib" > "$dump"; then
    echo "check-exports: $tool -D --defined-only $lib failed" >&2
    exit 2
  fi
  # Rows are "address type name[@version]"; a version node has no address column to skip.
  awk 'NF >= 2 { name = $NF; sub(/@.*/, "", name); print name }' "$dump" | sort -u \
    > "$exports" || exit 2
fi

findings=$out.findings.txt
if [ "$mode" = dll ]; then
  # One finding per BUILT row that the DLL lacks or exports elsewhere, and per export that no
  # BUILT row names.
  awk '
    FILENAME == ARGV[1] { want[$2] = $1; next }
    { got[$2] = $1 }
    END {
      for (name in want)
        if (!(name in got)) print "missing: " name " @" want[name]
        else if (got[name] != want[name])
          print "wrong ordinal: " name " @" got[name] ", the table says @" want[name]
      for (name in got)
        if (!(name in want)) print "not BUILT in the table: " name " @" got[name]
    }' "$built" "$exports" | sort > "$findings" || exit 2
  awk 'FILENAME == ARGV[1] { named[$1] = 1; next }
       !($1 in named) { print "exported by ordinal only: @" $1 }' "$exports" "$out.ordinals.txt" \
    >> "$findings" || exit 2
  fail_each "exports" "$findings"

  awk 'tolower($0) !~ /^(kernel32|msvcrt|oleaut32)\.dll$/' "$imports" > "$findings" || exit 2
  fail_each "imports a DLL that is not a system DLL" "$findings"
else
  awk '!/^(TAVRO|Vk)_/' "$exports" > "$findings" || exit 2
  fail_each "exports a name that is neither TAVRO_ nor Vk_" "$findings"
  awk 'FILENAME == ARGV[1] { want[$2] = 1; next } /^(TAVRO|Vk)_/ && !($1 in want)' "$built" "$exports" \
    > "$findings" || exit 2
  fail_each "exports a name that is not BUILT in the table" "$findings"
  awk 'FILENAME == ARGV[1] { got[$1] = 1; next } !($2 in got) { print $2 }' "$exports" "$built" \
    > "$findings" || exit 2
  fail_each "misses a BUILT export" "$findings"
fi
rm -f "$findings"

# Every ordinal from 1 to the highest belongs in the table, PLANNED until it is built.
awk '{ seen[$1] = 1; if ($1 > max) max = $1 }
     END { for (i = 1; i <= max; i++) if (!(i in seen)) print i }' "$rows" > "$out.gaps.txt" || exit 2
if [ -s "$out.gaps.txt" ]; then
  fail "ordinals missing from the export table: $(ranges < "$out.gaps.txt")"
fi
rm -f "$out.gaps.txt"

total=$(wc -l < "$rows")
built_count=$(wc -l < "$built")
if [ "$mode" = dll ]; then
  import_list=$(tr '\n' ' ' < "$imports" | sed 's/ $//')
  echo "$(basename "$lib"): $built_count of $total exports built; imports: $import_list"
else
  echo "$(basename "$lib"): $built_count of $total exports built"
fi
planned=$(awk '$3 == "PLANNED" { print $1 }' "$rows" | sort -n | ranges)
[ "$planned" = none ] || echo "planned, not yet built: $planned"
if [ "$failures" -gt 0 ]; then
  echo "export check failed: $failures finding(s); the tool output is in $dump"
  exit 1
fi
# The verdict says what was held against the table, for the summary of a test run.
verdict="ordinals 1-$total all in the table"
if [ "$mode" = dll ]; then
  verdict="$built_count exports at their ordinals and nothing else, $verdict;"
  echo "export check passed: $verdict imports only $import_list"
else
  echo "export check passed: $built_count exports and nothing else, $verdict"
fi
