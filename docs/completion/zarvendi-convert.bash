# bash completion for zarvendi-convert: its options, the type names after -f and -t (auto only
# as a source), folders for --output-dir, and file names for -o and the inputs. Needs nothing
# but bash itself.

_zarvendi_convert() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  local types='dos windows sz ss mac utf8 utf-8 cp850 ibm850 cp437 ibm437 cp1252 windows-1252
    latin1 iso-8859-1 macintosh macroman'
  local options='-f --from -t --to -c --binary -o --output --output-dir -i --in-place -r
    --recursive -j --jobs -n --dry-run --changes -p --preserve-timestamps -q --quiet -v
    --verbose --progress --no-progress --detect --stats --list -h --help --version
    --capitals --swiss --keep-words'

  # "--from=X": bash splits the word at "=", so the option is one or two words back.
  local option=$prev
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    option=${COMP_WORDS[COMP_CWORD - 2]}
  fi

  # Everything after "--" is a file name.
  local i
  for ((i = 1; i < COMP_CWORD; i++)); do
    if [[ ${COMP_WORDS[i]} == -- ]]; then
      _zarvendi_convert_files "$cur"
      return
    fi
  done

  case $option in
    -f | --from)
      mapfile -t COMPREPLY < <(compgen -W "$types auto" -- "${cur,,}")
      return
      ;;
    -t | --to)
      mapfile -t COMPREPLY < <(compgen -W "$types" -- "${cur,,}")
      return
      ;;
    -o | --output)
      _zarvendi_convert_files "$cur"
      return
      ;;
    --output-dir)
      compopt -o filenames 2> /dev/null
      mapfile -t COMPREPLY < <(compgen -d -- "$cur")
      return
      ;;
    -j | --jobs)  # a number
      COMPREPLY=()
      return
      ;;
  esac

  case $cur in
    -f?* | -t?*)  # the type joined to its option, as in -fdos
      local names=$types
      [[ $cur == -f* ]] && names+=' auto'
      mapfile -t COMPREPLY < <(compgen -P "${cur:0:2}" -W "$names" -- "${cur:2}")
      ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
      ;;
    *)
      _zarvendi_convert_files "$cur"
      ;;
  esac
}

# File and folder names that begin with $1, marked as file names so that bash quotes them and
# adds a slash to folders.
_zarvendi_convert_files() {
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

complete -F _zarvendi_convert zarvendi-convert
