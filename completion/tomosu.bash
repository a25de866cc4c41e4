# Bash completion of tomosu and tomosovl: the options, and the card names of the
# directory (from tomosu --list) where a card goes.

# The card names of the current directory, one a line.
_tomosu_cards() {
  "$1" --list --json 2>/dev/null | sed -n 's/^{.*"name":"\([^"\\]*\)".*/\1/p'
}

# COMPREPLY: the words of the list ($1, one a line: a card name may hold blanks) that
# start with $2.
_tomosu_offer() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -W "$1" -- "$2"))
}

_tomosu_files() {
  local IFS=$'\n'
  COMPREPLY=($(compgen -f -- "$1"))
}

_tomosu() {
  local cur=${COMP_WORDS[COMP_CWORD]} prev=
  ((COMP_CWORD > 0)) && prev=${COMP_WORDS[COMP_CWORD - 1]}
  # --opt=value arrives as three words: --opt, =, value.
  if [[ $cur == = ]]; then
    cur=
  elif [[ $prev == = ]] && ((COMP_CWORD > 1)); then
    prev=${COMP_WORDS[COMP_CWORD - 2]}
  fi
  local program=${COMP_WORDS[0]}
  local session=$'--keys\n--keys-from\n--headless\n--wait\n-h\n--help\n--version'
  local jobs=$'--export\n--import\n--print\n--list\n--fields\n--replace\n--live\n--json\n--format\n--encoding\n--header\n--bom\n--trim\n--mode\n--check\n--strict\n--drop-extra'
  COMPREPLY=()
  case $prev in
    --keys) _tomosu_files "$cur"; return ;;
    --keys-from | --wait) return ;;
  esac
  if [[ ${program##*/} == tomosovl ]]; then
    [[ $cur == -* ]] && _tomosu_offer "$session" "$cur"
    return
  fi
  case $prev in
    --format) _tomosu_offer $'csv\ntsv\njsonl\nxlsx' "$cur"; return ;;
    --encoding) _tomosu_offer $'shift-jis\nutf-8' "$cur"; return ;;
    --mode) _tomosu_offer $'1\n2\n3\n4\n5\n6\n7' "$cur"; return ;;
    --export | --import | --print | --fields)
      _tomosu_offer "$(_tomosu_cards "$program")" "$cur"
      return ;;
  esac
  if [[ $cur == -* ]]; then
    _tomosu_offer "$session"$'\n'"$jobs" "$cur"
    return
  fi
  # A file for a job that takes one, else a card to open at start.
  local w
  for w in "${COMP_WORDS[@]}"; do
    case $w in
      --export | --import) _tomosu_files "$cur"; return ;;
    esac
  done
  _tomosu_offer "$(_tomosu_cards "$program")" "$cur"
}

complete -F _tomosu -o filenames tomosu tomosovl
