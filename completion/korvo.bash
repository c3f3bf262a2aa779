# Bash completion for korvo: options after a "-", file names everywhere else,
# nothing where a number or a score formula is due.
_korvo() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  COMPREPLY=()

  # The value of an option is the next word, also when the option ends a group
  # of flags (-br 5). Bash splits "-=" at its "=", so a lone "=" is -='s too.
  case $prev in
    -*@)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -f -- "$cur")
      return 0
      ;;
    -*[rscpldF=SjQ] | =) return 0 ;;
  esac

  if [[ $cur == -* ]]; then
    local options="-r -e -s -b -c -V -p -k -l -8 -d -f -F -o -= -x -S -j -Q -@"
    # --help and --version mean something only as the one argument.
    ((COMP_CWORD == 1)) && options+=" --help --version"
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return 0
  fi
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}
complete -F _korvo korvo
