# Bash completion for korvo-view: its options and korvo's after a "-", file
# names elsewhere, nothing where a number or a score formula is due.
_korvo_view() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # As for korvo, bash splits "-=" at its "=", so a lone "=" is -='s too.
  case $prev in
    --output | -*@)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    --round | --seed | -*[rscpldF=S] | =) return 0 ;;
  esac

  if [[ $cur == -* ]]; then
    local options="-r -s -c -p -l -d -8 -x -S -f -F -= -@ --output --round --seed --hide-code"
    ((COMP_CWORD == 1)) && options+=" --help --version"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _korvo_view korvo-view
