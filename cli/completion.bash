# Bash completion for tervane-line-changer-cli. The options, short and long, are read from the
# program's own --help, so that they follow it; FILE completes to file names.
_tervane_line_changer_cli() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    -k | --key | -a | --above | -s | --set | --section) return ;;  # a value the user types
  esac
  if [[ $cur == -* ]]; then
    local options
    options=$("$1" --help 2>/dev/null | sed -nE 's/^  (-[^ ]+).*/\1/p' | tr ',' ' ')
    mapfile -t COMPREPLY < <(compgen -W "$options" -- "$cur")
    return
  fi
  _filedir
}
complete -F _tervane_line_changer_cli tervane-line-changer-cli
