# Bash completion for korvo-hill: its options after a "-", folders after
# --bench, file names elsewhere, nothing where a number or a seed is due.
_korvo_hill() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  case $prev in
    --bench)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return 0
      ;;
    --csv | --pairs-csv | --json | --html | -*@)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --seed | --shard | -*[rscpldFSj]) return 0 ;;
  esac

  if [[ $cur == -* ]]; then
    local options="-r -s -c -p -l -8 -d -f -F -x -S -j -@ --seed --bench --csv --pairs-csv --json --html
                   --shard --merge --skip-bad"
    ((COMP_CWORD == 1)) && options+=" --help --version"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _korvo_hill korvo-hill
