#!/usr/bin/env bash
# The README's two ways of spreading a hill over machines, run here on one:
# GNU parallel over --shard {}/4, and the Slurm batch script with
# SLURM_ARRAY_TASK_ID set as a job array sets it. Either way the merge of the
# partials must equal one whole run byte for byte: its table and every file.
#   shards_check.sh parallel|slurm KORVO_HILL SOURCE_DIR SHARED_DIR
set -u
way=$1 hill=$2 src=$3 shared=$4
if [ "$way" = parallel ]; then
  command -v parallel > /dev/null || { echo "skipped: GNU parallel is not installed (Debian package parallel)"; exit 77; }
  parallel --version 2> /dev/null | grep -q 'GNU parallel' ||
    { echo "skipped: the parallel found is not GNU parallel"; exit 77; }
fi
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir "$work/hill"
if [ -d "$shared/warriors/hill88" ]; then
  for f in $(ls "$shared"/warriors/hill88/*.red | sort | head -n 12); do cp "$f" "$work/hill/"; done
  cp "$src/examples/icws88.par" "$work/hill.par"
else
  cp "$src"/examples/{copier,dwarf,imp,lookout}.red "$work/hill/"
  cp "$src/examples/icws94.par" "$work/hill.par"
fi
cd "$work" || exit 1

outputs() { echo "--csv $1.csv --json $1.json --html $1.html --pairs-csv $1.pairs"; }
# shellcheck disable=SC2046
"$hill" -@ hill.par -r 20 --seed 42 $(outputs whole) hill/*.red > whole.out || { echo "the whole run failed"; exit 1; }

case $way in
  parallel)
    # As in the README (across hosts: the same line with --sshlogin).
    parallel --will-cite "$hill" -@ hill.par -r 20 --seed 42 --shard {}/4 --json hill-part-{}.json hill/*.red \
      ::: 1 2 3 4 > /dev/null || { echo "a share failed under parallel"; exit 1; }
    ;;
  slurm)
    script="$src/tools/hill/slurm-hill.sh"
    bash -n "$script" || { echo "the batch script does not parse"; exit 1; }
    for task in 1 2 3 4; do
      SLURM_ARRAY_TASK_ID=$task SLURM_ARRAY_TASK_COUNT=4 SLURM_CPUS_PER_TASK=2 KORVO_HILL="$hill" \
        HILL_SETTINGS=hill.par HILL_WARRIORS=hill HILL_ROUNDS=20 HILL_SEED=42 bash "$script" ||
        { echo "array task $task failed"; exit 1; }
    done
    ;;
esac
# shellcheck disable=SC2046
"$hill" --merge hill-part-*.json $(outputs merged) > merged.out || { echo "the merge failed"; exit 1; }
fail=0
for ext in out csv json html pairs; do
  cmp -s "whole.$ext" "merged.$ext" || { echo "merged .$ext differs from the whole run"; diff "whole.$ext" "merged.$ext" | head -n 10; fail=1; }
done
[ -s hill-part-4.json ] || { echo "no fourth partial"; fail=1; }
[ $fail = 0 ] && echo "$way: 4 shares of $(ls hill | wc -l) warriors merge to the whole run byte for byte"
exit $fail
