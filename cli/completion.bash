# Bash completion for tervane-line-changer-cli. The options are read from the program's own
# --help, so that they follow it; FILE completes to file names.
_tervane_line_changer_cli() {
  local cur prev words cword
  _init_completion || return
  case $prev in
    -k | --key | -a | --above | -s | --set) return ;;  # a value the user types
  esac
  if [[ $cur == -* ]]; then
    mapfile -t COMPREPLY < <(compgen -W '$(_parse_help "$1")' -- "$cur")
    return
  fi
  _filedir
}
complete -F _tervane_line_changer_cli tervane-line-changer-cli
