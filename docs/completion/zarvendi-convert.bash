# bash completion for zarvendi-convert: its options, the type names after -f and -t (auto only
# as a source, the ASCII names only as a target) and a transliteration's encoding after its
# colon (ss:utf8), folders for --output-dir, and file names for -o and the inputs. Needs
# nothing but bash itself.

# The names of the types that are encodings, as --list shows them; they name a
# transliteration's encoding after its colon as well.
_zarvendi_convert_encodings='dos windows mac utf8 utf-8 cp850 ibm850 850 cp437 ibm437 437 cp858
  ibm858 858 cp1252 windows-1252 1252 latin1 iso-8859-1 iso8859-1 l1 latin9 iso-8859-15
  iso8859-15 l9 macintosh macroman'
# The names that --list marks "a target only": offered after -t alone.
_zarvendi_convert_target_encodings='ascii us-ascii ansi_x3.4-1968'

_zarvendi_convert() {
  local cur=${COMP_WORDS[COMP_CWORD]} k=$COMP_CWORD split=
  # "ss:utf8": bash splits a word at ":" as well. The word is completed whole, and what comes
  # up to its colon is taken off the answers, as bash replaces only what follows it.
  if [[ $cur == : ]] && ((k > 1)); then
    cur=${COMP_WORDS[k - 1]}: k=$((k - 1)) split=1
  elif [[ ${COMP_WORDS[k - 1]:-} == : ]] && ((k > 2)); then
    cur=${COMP_WORDS[k - 2]}:$cur k=$((k - 2)) split=1
  fi
  _zarvendi_convert_word
  [[ -n $split ]] && COMPREPLY=("${COMPREPLY[@]#"${cur%"${cur##*:}"}"}")
}

# Completes $cur, the word after COMP_WORDS[k - 1].
_zarvendi_convert_word() {
  local prev=
  ((k > 0)) && prev=${COMP_WORDS[k - 1]}
  local types="sz ss $_zarvendi_convert_encodings"
  local to_encodings="$_zarvendi_convert_encodings $_zarvendi_convert_target_encodings"
  local options='-f --from --from-code -t --to --to-code -c --substitute --letters-only --repair
    --binary -o --output --output-dir -i --in-place -r --recursive -j --jobs -n --dry-run
    --changes -p --preserve-timestamps -q -s --quiet --silent -v --verbose --progress
    --no-progress --detect --stats -l --list -h --help --version --capitals --swiss --keep-words
    --rules-only --sync --no-sync'

  # "--from=X": bash splits the word at "=", so the option is one or two words back.
  local option=$prev
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((k > 1)); then
    option=${COMP_WORDS[k - 2]}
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
    -f | --from | --from-code)
      _zarvendi_convert_types "$types auto" "" "$cur" "$_zarvendi_convert_encodings"
      return
      ;;
    -t | --to | --to-code)
      _zarvendi_convert_types "$types $_zarvendi_convert_target_encodings" "" "$cur" \
        "$to_encodings"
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
    -f?*)  # the type joined to its option, as in -fdos
      _zarvendi_convert_types "$types auto" -f "${cur:2}" "$_zarvendi_convert_encodings"
      ;;
    -t?*)
      _zarvendi_convert_types "$types $_zarvendi_convert_target_encodings" -t "${cur:2}" \
        "$to_encodings"
      ;;
    -*)
      mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
      ;;
    *)
      _zarvendi_convert_files "$cur"
      ;;
  esac
}

# The type names among $1 that begin with $3, each after the prefix $2; after "ss:" or "sz:"
# the encoding names among $4.
_zarvendi_convert_types() {
  local names=$1 prefix=$2 word=${3,,} encodings=$4
  if [[ $word == s[sz]:* ]]; then
    mapfile -t COMPREPLY < <(compgen -P "$prefix${word%%:*}:" -W "$encodings" -- "${word#*:}")
  else
    mapfile -t COMPREPLY < <(compgen -P "$prefix" -W "$names" -- "$word")
  fi
}

# File and folder names that begin with $1, marked as file names so that bash quotes them and
# adds a slash to folders.
_zarvendi_convert_files() {
  compopt -o filenames 2> /dev/null
  mapfile -t COMPREPLY < <(compgen -f -- "$1")
}

complete -F _zarvendi_convert zarvendi-convert
