# Bash completion for korvo-hill: its options after a "-" (a kept hill's
# sub-command's own after that sub-command), the sub-commands and file names as
# the first word, folders after --bench and --play, file names elsewhere,
# nothing where a number, a key, a token, a note or an address is due.
_korvo_hill() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()
  local commands="create submit status list remove pages resume serve"
  local command=
  if ((COMP_CWORD > 1)) && [[ " $commands " == *" ${COMP_WORDS[1]} "* ]]; then
    command=${COMP_WORDS[1]}
  fi

  case $prev in
    --bench | --play)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
      ;;
    --csv | --pairs-csv | --json | --html | -*@)
      # status's --json and --csv are switches, not files.
      if [[ -z $command || $prev == -*@ ]]; then
        compopt -o filenames 2> /dev/null
        mapfile -t COMPREPLY < <(compgen -f -- "$cur")
        return 0
      fi
      ;;
    --seed | --shard | --size | --hill | --token | --note | -*[rscpldFSj]) return 0 ;;
    --listen | --trusted-proxy | --queue-limit | --store-limit | --submissions-per-minute | \
      --requests-per-minute | --request-timeout | --replays-per-minute) return 0 ;;
  esac

  if [[ $cur == -* ]]; then
    local run="-r -s -c -p -l -8 -d -f -F -x -S -j -@"
    local options
    case $command in
      create) options="--size --public --seed $run" ;;
      submit) options="--hill --token --queue-only -j" ;;
      status) options="--json --csv" ;;
      remove) options="--note" ;;
      resume) options="-j" ;;
      serve)
        options="--listen --trusted-proxy --queue-limit --store-limit --submissions-per-minute"
        options+=" --requests-per-minute --request-timeout --replays-per-minute --play"
        ;;
      list | pages) options="" ;;
      *)
        options="$run --seed --bench --csv --pairs-csv --json --html --shard --merge --skip-bad"
        ((COMP_CWORD == 1)) && options+=" --help --version"
        ;;
    esac
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
  # The first word may also be a sub-command over a kept hill.
  ((COMP_CWORD == 1)) && COMPREPLY+=($(compgen -W "$commands" -- "$cur"))
}
complete -F _korvo_hill korvo-hill
