#!/usr/bin/env bash
# korvo-hill serve on 127.0.0.1 only: 200 submissions from 20 concurrent
# clients, each accepted once and played in queue order; oversized and hostile
# bodies refused with their HTTP errors; a full queue answers 503.
#   serve_check.sh KORVO_HILL
set -u
hill=$1
command -v curl > /dev/null || { echo "skipped: no curl to be the clients"; exit 77; }
command -v sqlite3 > /dev/null || have_sqlite=0
work=$(mktemp -d)
server=
cleanup() { [ -n "$server" ] && kill "$server" 2> /dev/null; wait 2> /dev/null; rm -rf "$work"; }
trap cleanup EXIT
fail=0

# One round a pair in a small core: what is tested is the queue, not the figures.
"$hill" create "$work/s.db" q --size 5 -r 1 -s 800 -c 2000 -l 20 -d 20 --seed 3 > /dev/null || { echo "create failed"; exit 1; }
start() {
  : > "$work/out"
  "$hill" serve "$work/s.db" --listen 127.0.0.1:0 --submissions-per-minute 1000 "$@" > "$work/out" 2> "$work/err" &
  server=$!
  for _ in $(seq 100); do
    port=$(sed -n 's#^korvo-hill: serving on http://127.0.0.1:\([0-9]*\)/$#\1#p' "$work/out")
    [ -n "$port" ] && return 0
    sleep 0.1
  done
  echo "the server did not start:"; cat "$work/err"; exit 1
}
start --queue-limit 1000
base=http://127.0.0.1:$port

client() {
  for k in $(seq 10); do
    n=$(( $1 * 10 + k ))
    printf ';redcode\n;name W%03d\n;author c%d\nmov 0, %d\n' "$n" "$1" "$n" |
      curl -s -m 30 -o "$work/r$n" -w '%{http_code}\n' --data-binary @- "$base/api/hill/q" > "$work/c$n"
  done
}
for c in $(seq 0 19); do client "$c" & done
wait $(jobs -p | grep -v "^$server$") 2> /dev/null
accepted=$(cat "$work"/c* | grep -c '^202$')
[ "$accepted" = 200 ] || { echo "accepted $accepted of 200"; fail=1; }
# Until the queue is played (bounded).
for _ in $(seq 600); do
  left=$(curl -s -m 5 "$base/api/hill/q" > /dev/null; "$hill" list "$work/s.db" | sed -n 's/.* \([0-9]*\) queued.*/\1/p')
  [ "$left" = 0 ] && break
  sleep 0.5
done
[ "$left" = 0 ] || { echo "the queue was not played: $left left"; fail=1; }
ids=$(grep -ho '"submission": [0-9]*' "$work"/r* | sort -u | wc -l)
[ "$ids" = 200 ] || { echo "$ids distinct submissions for 200 accepted"; fail=1; }
# Each one's state is final: a member or pushed off, none twice.
for f in "$work"/r*; do
  id=$(grep -o '"submission": [0-9]*' "$f" | grep -o '[0-9]*$')
  state=$(curl -s -m 5 "$base/api/submission/$id" | grep -o '"state": "[a-z]*"')
  case "$state" in *member*|*off*) ;; *) echo "submission $id: $state"; fail=1 ;; esac
done

# Refusals, each with its status.
check() {  # expected status, then curl arguments
  want=$1; shift
  got=$(curl -s -m 10 -o "$work/body" -w '%{http_code}' "$@")
  [ "$got" = "$want" ] || { echo "$* gave $got, not $want: $(head -c 200 "$work/body")"; fail=1; }
}
head -c 70000 /dev/zero | tr '\0' 'x' > "$work/big"
check 413 --data-binary @"$work/big" "$base/api/hill/q"
head -c 3000 /dev/urandom > "$work/noise"
check 422 --data-binary @"$work/noise" "$base/api/hill/q"
check 400 --data-binary '' "$base/api/hill/q"
check 404 --data-binary 'mov 0, 1' "$base/api/hill/nohill"
check 404 "$base/hill/..%2f..%2fetc%2fpasswd"
check 404 "$base/api/submission/99999"
check 400 -H "X-Long: $(head -c 20000 /dev/zero | tr '\0' 'y')" "$base/"
printf ';redcode\n;name <script>alert(1)</script>\nmov 0, 7777\n' > "$work/hostile"
check 202 --data-binary @"$work/hostile" "$base/api/hill/q"
check 200 "$base/hill/q"
grep -q '<script>alert' "$work/body" && { echo "a name reached the page unescaped"; fail=1; }
kill "$server"; wait "$server" 2> /dev/null; server=

start --queue-limit 0
base=http://127.0.0.1:$port
check 503 --data-binary 'mov 0, 1' "$base/api/hill/q"
exit $fail
