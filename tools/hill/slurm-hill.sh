#!/bin/bash
# korvo-hill on a Slurm cluster: each task of the job array plays one fixed
# share of the hill and leaves its partial; merge them once all have run:
#   sbatch tools/hill/slurm-hill.sh
#   korvo-hill --merge hill-part-*.json --csv hill.csv --html hill.html
# Every task must see the same warriors, settings and seed.
#SBATCH --job-name=korvo-hill
#SBATCH --array=1-4
#SBATCH --cpus-per-task=8
#SBATCH --output=hill-part-%a.log
set -euo pipefail
shares=${SLURM_ARRAY_TASK_COUNT:-4}
hill=${KORVO_HILL:-korvo-hill}
settings=${HILL_SETTINGS:-examples/icws88.par}
warriors=${HILL_WARRIORS:-hill}
rounds=${HILL_ROUNDS:-100}
seed=${HILL_SEED:-42}
out=${HILL_OUT:-.}
"$hill" -@ "$settings" -r "$rounds" --seed "$seed" -j "${SLURM_CPUS_PER_TASK:-0}" \
  --shard "$SLURM_ARRAY_TASK_ID/$shares" --json "$out/hill-part-$SLURM_ARRAY_TASK_ID.json" \
  "$warriors"/*.red > /dev/null
