#!/usr/bin/env bash
# Counts the instructions the server's own code and libraries execute (user space, under
# callgrind) for each search term of korvel_server_bench and for one fresh-connection call.
# Unlike timings these do not move with the machine's load, so two builds can be compared on a
# shared machine; they leave out the kernel and the memory system (cache misses), which the
# timed benchmarks show.
#
#   bench/server/count-instructions.sh [BUILD_DIR] [--db FILE]
#
# BUILD_DIR defaults to ./build; the database is the timed benchmark's (made by it when missing).
# Needs valgrind (apt-get install valgrind).
set -euo pipefail

build=build
db=/tmp/korvel-bench-$(id -u)/parts-1000000.db
while [ $# -gt 0 ]; do
  case "$1" in
    --db) db="$2"; shift 2 ;;
    *) build="$1"; shift ;;
  esac
done
bench="$build/bench/server/korvel_server_bench"
server="$build/server/korvel-server"
command -v valgrind > /dev/null || { echo "valgrind is not installed (apt-get install valgrind)" >&2; exit 1; }
[ -x "$bench" ] && [ -x "$server" ] || { echo "no korvel_server_bench or korvel-server under $build" >&2; exit 1; }
if [ ! -f "$db" ]; then
  echo "making the benchmark database first"
  "$bench" --db "$db" --search-only --search-rounds 1 > /dev/null
fi

work=$(mktemp -d)
serverPid=
cleanup() {
  [ -n "$serverPid" ] && kill "$serverPid" 2> /dev/null || true
  rm -rf "$work"
}
trap cleanup EXIT
dispatch='server::ServerMethods::dispatch(wire::Call const&, wire::Peer const&)'
total() { grep -m1 '^summary:' "$1" | cut -d' ' -f2; }

# 1. Searches: one dump per call (dispatch and answer encoding only), a warming round first, then
# one round in the order the benchmark prints the terms, the login last.
valgrind --tool=callgrind --callgrind-out-file="$work/search.%p" --collect-atstart=no \
  --toggle-collect="$dispatch" --toggle-collect='wire::encodeAnswerFrame*' --dump-before="$dispatch" \
  "$bench" --db "$db" --search-only --search-rounds 1 > "$work/search.log" 2> "$work/search.err"
mapfile -t terms < <(awk '/^  kind /{on=1; next} on && /^  slowest/{exit} on {print}' "$work/search.log" |
  sed -E 's/^  .{27}//; s/ +[0-9]+ +[0-9.]+ +[0-9.]+ +[0-9.]+$//')
base=$(ls "$work"/search.* | grep -E 'search\.[0-9]+$')
n=${#terms[@]}
echo "Instructions per call in the server (dispatch and encoded answer), $db"
printf "  %-16s %14s\n" term instructions
for ((k = 0; k < n; ++k)); do
  # Dump 1 is empty; dump i holds call i-1; calls 1..n warm, n+1..2n are timed; the last call
  # is in the final file.
  i=$((n + 2 + k))
  f="$base.$i"
  term="${terms[$k]}"
  if [ $k -eq $((n - 1)) ]; then
    f="$base"
    term="login BuyukGetir"
  fi
  printf "  %-16s %14s\n" "$term" "$(total "$f")"
done

# 2. A fresh-connection call (handshake and AcilisReklamAdet) as korvel-server runs it: the
# instructions of its network threads over 2,000 calls, after 2,000 that warm it (the password
# check, prepared statements).
valgrind --tool=callgrind --separate-threads=yes --callgrind-out-file="$work/server.out" \
  "$server" --db "$db" --port 0 --web-port 0 --host 127.0.0.1 --quiet --plain > "$work/server.log" 2>&1 &
serverPid=$!
port=
for _ in $(seq 1 600); do
  port=$(sed -nE 's/^listening port=([0-9]+).*/\1/p' "$work/server.log")
  [ -n "$port" ] && break
  sleep 0.5
done
[ -n "$port" ] || { echo "korvel-server did not start:" >&2; cat "$work/server.log" >&2; exit 1; }
"$bench" --calls-to "$port" > /dev/null
callgrind_control -z "$serverPid" > /dev/null 2>&1
"$bench" --calls-to "$port" > /dev/null
callgrind_control -d "$serverPid" > /dev/null 2>&1
# A thread that got none of the warming calls opens its database connection (about 2.5 million
# instructions, once per thread) among the counted ones: that opening is left out.
sum=0
opened=0
for f in "$work"/server.out.1-*; do
  grep -q 'NetworkFront::Impl::run' "$f" || continue
  sum=$((sum + $(total "$f")))
  open=$(callgrind_annotate --inclusive=yes "$f" 2> /dev/null | { grep -m1 'SqliteStorage::Conn::Conn' || true; } |
    awk '{gsub(",", "", $1); print $1}' || true)
  if [ -n "$open" ]; then
    sum=$((sum - open))
    opened=$((opened + 1))
  fi
done
echo
echo "Fresh-connection call (handshake and AcilisReklamAdet), korvel-server's network threads:"
echo "  $((sum / 2000)) instructions per call ($opened connection openings left out)"
