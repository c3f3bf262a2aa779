#!/usr/bin/env bash
# Builds the fuzz targets (clang, libFuzzer, ASan + UBSan) into build-fuzz and
# runs every target for SECONDS seconds, JOBS of them at a time (default 4).
# Corpora grow in fuzz/corpus-work/<target>/, seeded from fuzz/seeds, the golden
# cases under tests/cli and the players' warriors beside the repository.
# Findings land in fuzz/corpus-work/findings/; the run fails when there are any.
#   fuzz/run.sh SECONDS [TARGET...]
set -euo pipefail
seconds=${1:?usage: fuzz/run.sh SECONDS [TARGET...]}
shift
cd "$(dirname "$0")/.."
repo=$PWD
all_targets=()
for f in fuzz/*.cpp; do
  [ "$(basename "$f")" = common.cpp ] || all_targets+=("$(basename "$f" .cpp)")
done
targets=("${@:-${all_targets[@]}}")
jobs=${JOBS:-4}
work="$repo/fuzz/corpus-work"
findings="$work/findings"
shared=${KORVO_WARRIORS:-"$repo/../shared/warriors"}
mkdir -p "$findings"

cmake -B build-fuzz -DKORVO_FUZZ=ON -DCMAKE_CXX_COMPILER=clang++ -DKORVO_BENCH=OFF \
      -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$jobs" --target $(printf 'fuzz_%s ' "${targets[@]}")

# seed TARGET: copy the committed seeds and what the repository and the shared
# warriors offer into the target's working corpus (existing entries stay).
seed() {
  local target=$1 dir="$work/$1" n=0 f
  mkdir -p "$dir"
  if [ -d "$repo/fuzz/seeds/$target" ]; then cp -n "$repo/fuzz/seeds/$target"/* "$dir"/; fi
  case $target in
    assemble_file)
      for f in "$shared"/*/*.red "$repo"/tests/cli/*/*.red; do
        if [ -f "$f" ]; then cp -n "$f" "$dir/seed-$((n++))-$(basename "$f")"; fi
      done ;;
    assemble_text)
      # Single instruction lines taken from the warriors.
      for f in "$shared"/ctf2023/*.red "$shared"/hill88/*.red; do
        if [ -f "$f" ]; then
          grep -v '^[[:space:]]*;' "$f" | tr -d '\r' | grep -E '[A-Za-z]' | head -n 5 || true
        fi
      done | sort -u | head -n 2000 | while IFS= read -r line; do
        printf '%s' "$line" > "$dir/line-$((n++))"
      done ;;
    options)
      for f in "$repo"/tests/cli/*/args; do
        if [ -f "$f" ]; then { printf 'a'; cat "$f"; } > "$dir/args-$((n++))"; fi
      done ;;
    cdb)
      for f in "$repo"/tests/cli/*/stdin; do
        if [ -f "$f" ]; then cp -n "$f" "$dir/stdin-$((n++))"; fi
      done ;;
  esac
}

# The engine target grows its inputs at once: a few bytes only set the run.
declare -A extra=([battle]=-len_control=0)
declare -A max_len=([battle]=1024 [evaluate]=500 [options]=4096 [assemble_file]=65536 [assemble_text]=500 [cdb]=4096
                   [merge]=65536)
run_target() {
  local target=$1 dict=()
  if [ -f "$repo/fuzz/dict/$target.dict" ]; then dict=(-dict="$repo/fuzz/dict/$target.dict"); fi
  "$repo/build-fuzz/fuzz/fuzz_$target" "$work/$target" "${dict[@]}" \
    -max_total_time="$seconds" -timeout=10 -rss_limit_mb=4096 -max_len="${max_len[$target]}" \
    -close_fd_mask=3 -print_final_stats=1 -artifact_prefix="$findings/$target-" ${extra[$target]:-} \
    < /dev/null > "$work/$target.log" 2>&1 || true
}

running=0
for target in "${targets[@]}"; do
  seed "$target"
  run_target "$target" &
  running=$((running + 1))
  if [ "$running" -ge "$jobs" ]; then wait -n || true; running=$((running - 1)); fi
done
wait

status=0
for target in "${targets[@]}"; do
  done_line=$(grep -a -E '^#[0-9]+[[:space:]]+DONE' "$work/$target.log" | tail -n 1 || true)
  echo "$target: ${done_line:-no DONE line, see $work/$target.log}"
  if ls "$findings/$target-"* >/dev/null 2>&1; then
    echo "  findings:"; ls "$findings/$target-"* | sed 's/^/    /'
    status=1
  fi
done
exit $status
