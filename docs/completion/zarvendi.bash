# bash completion for zarvendi: its switches as the first word, the files after --open, and
# a control file to run. Needs nothing but bash itself.

_zarvendi() {
  local cur=${COMP_WORDS[COMP_CWORD]}
  local first=
  ((COMP_CWORD > 1)) && first=${COMP_WORDS[1]}
  COMPREPLY=()
  case $first in
    --help | --version) return ;;  # take nothing more
    --open) ;;                     # every further word is a file or a folder
    *)
      if [[ $cur == -* ]]; then
        # --help, --version and --open count only as the first word; -Automation anywhere,
        # in any case.
        local word words=-Automation
        ((COMP_CWORD == 1)) && words='--help --version --open -Automation'
        for word in $words; do
          [[ ${word,,} == "${cur,,}"* ]] && COMPREPLY+=("$word")
        done
        return
      fi
      ;;
  esac
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$cur")
}

complete -F _zarvendi zarvendi
