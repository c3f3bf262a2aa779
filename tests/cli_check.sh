#!/usr/bin/env bash
# Runs korvo on one golden case and compares stdout, stderr and the exit status
# byte for byte. A case folder holds:
#   args     the arguments, one per line (taken literally, no shell parsing)
#   stdin    optional standard input (without it, standard input is empty)
#   stdout, stderr, status   what korvo must print and return (missing = empty / 0)
#   needs-shared   optional: skip (exit 77) when ../shared/warriors is absent
# Every other file of the folder is copied into a scratch folder that becomes the
# working directory. In args, @SHARED@ stands for the shared folder beside the repo.
# A run that hangs is stopped after a generous limit and fails the case.
set -u
korvo=$1
case_dir=$2
repo=$(cd "$(dirname "$0")/.." && pwd)
shared="$repo/../shared"
if [ -e "$case_dir/needs-shared" ] && [ ! -d "$shared/warriors" ]; then
  echo "skipped: the players' warriors are not beside the checkout (../shared/warriors): $shared/warriors is absent"
  exit 77
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp -R "$case_dir"/. "$work"/
cd "$work" || exit 1
args=()
if [ -f args ]; then
  while IFS= read -r line || [ -n "$line" ]; do
    args+=("${line//@SHARED@/$shared}")
  done < args
fi
limit=()
command -v timeout > /dev/null && limit=(timeout 300)
input=/dev/null
[ -f stdin ] && input=stdin
"${limit[@]}" "$korvo" "${args[@]}" < "$input" > actual.stdout 2> actual.stderr
actual_status=$?
expected_status=0
[ -f status ] && expected_status=$(tr -d ' \n' < status)
[ -f stdout ] || : > stdout
[ -f stderr ] || : > stderr
fail=0
for stream in stdout stderr; do
  if ! cmp -s "$stream" "actual.$stream"; then
    echo "--- $stream differs (expected, actual):"
    diff -u "$stream" "actual.$stream" | head -n 40
    fail=1
  fi
done
if [ "$actual_status" != "$expected_status" ]; then
  echo "--- status: expected $expected_status, actual $actual_status"
  fail=1
fi
[ $fail = 0 ] || printf 'args:%s\n' "$(printf ' [%s]' "${args[@]}")"
exit $fail
