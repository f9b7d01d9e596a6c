#!/usr/bin/env bash
# Instruction counts of the measured spans of bench_instructions under
# callgrind (instrumentation on only inside each span), printed as ratios:
#   bench/instructions.sh [path to bench_instructions]
# Counts hold still where times move with load and heap layout. The login is
# left out: its puzzle and resend timers behave differently under valgrind.
set -euo pipefail
BIN="${1:-build/libspeed-release/bin/bench_instructions}"
command -v valgrind >/dev/null || { echo "valgrind is not installed" >&2; exit 1; }
OUT="$(mktemp -d)"
trap 'rm -rf "$OUT"' EXIT

count() { # span -> instructions inside it
  valgrind --tool=callgrind --instr-atstart=no --callgrind-out-file="$OUT/$1.out" "$BIN" "$1" >/dev/null 2>&1
  sed -n 's/^totals: *\([0-9]*\).*/\1/p' "$OUT/$1.out" | head -1
}

ratio() { # name, measured span, baseline span, [per-unit divisor for the printout]
  local a b
  a=$(count "$2")
  b=$(count "$3")
  echo "$2: $a instructions; $3: $b instructions"
  awk -v n="$1" -v a="$a" -v b="$b" 'BEGIN { if (b > 0) printf "ratio %s_instr %.3f\n", n, a / b }'
}

ratio client_list_vs_ideal client_list ideal_client_list
ratio channel_list_vs_ideal channel_list ideal_channel_list
# The getter ratio is direct / public, as bench_clientlib prints its times.
ratio getter_public_vs_direct direct_read getter
ratio escape_vs_copy escape copy
ratio unescape_vs_copy unescape copy_escaped
ratio escape_sparse_vs_copy escape_sparse copy_sparse
ratio unescape_sparse_vs_copy unescape_sparse copy_escaped_sparse
