# Saves told by a token, for the tests that run the programs on real files: "OLD" for the precious
# old backup, "A<value>B<value>" for a save around two keys, KEYA=<value> and KEYB=<value>, with
# filler lines between them, and the operations on them: A (KEYA above 100 becomes 1), B (KEYB
# above 100 becomes 2) and R (the restore). Sourced; token_saves_init comes first.

tokens=(OLD A500B500 A1B500 A500B2 A1B2)

# token_saves_init FOLDER LINES REPEATS: a save holds LINES pairs of filler lines REPEATS times
# (about 80 bytes a pair); the filler and each token's content are kept in FOLDER.
token_saves_init() {
  token_folder=$1
  token_repeats=$3
  local i token
  for i in $(seq 1 "$2"); do printf 'GOLD=%d\r\n; a comment line that makes the save larger\r\n' "$i"; done >"$token_folder/filler"
  for token in "${tokens[@]}"; do make_content "$token" "$token_folder/expected-$token"; done
}

make_content() {  # make_content TOKEN FILE
  if [ "$1" = OLD ]; then
    printf 'OLD\r\n' >"$2"
    return
  fi
  local a=${1#A} b i
  b=${a#*B}
  a=${a%B*}
  {
    printf '[WORLD 1]\r\nKEYA=%s\r\n' "$a"
    for ((i = 0; i < token_repeats; i++)); do cat "$token_folder/filler"; done
    printf 'KEYB=%s\r\n' "$b"
  } >"$2"
}

token_of() {  # token_of FILE: the token whose content the file holds, "?" for another, "-" for none
  local token
  [ -e "$1" ] || { echo "-"; return; }
  for token in "${tokens[@]}"; do
    cmp -s "$1" "$token_folder/expected-$token" && { echo "$token"; return; }
  done
  echo "?"
}

# The effect of one operation, carried out alone, on the state "FILE BACKUP" (two tokens).
apply() {  # apply OPERATION FILE BACKUP
  local file=$2 backup=$3
  case $1 in
    # A run that changes no byte leaves the save and its backup as they are.
    A) [[ $file == A500* ]] && echo "A1${file#A500} $file" || echo "$file $backup" ;;
    B) [[ $file == *B500 ]] && echo "${file%B500}B2 $file" || echo "$file $backup" ;;
    R) echo "$backup $file" ;;
  esac
}

# The program's arguments for an operation on the save.
args_of() {  # args_of OPERATION SAVE
  case $1 in
    A) echo "-k KEYA -s 1 $2" ;;
    B) echo "-k KEYB -s 2 $2" ;;
    R) echo "--restore $2" ;;
  esac
}

# The folders of kept copies in FOLDER of the saves among NAMES (world backups for world.scp)
# that stand there holding kept copies only, one a line: the runs' own, not something stray.
kept_folders() {  # kept_folders FOLDER NAMES...
  local name kept
  for name in "${@:2}"; do
    [[ $name == *.scp ]] || continue
    kept="${name%%.*} backups"
    [ -d "$1/$kept" ] || continue
    ls -A "$1/$kept" |
      grep -qvE '^[0-9]{4,} [0-9]{4}-[0-9]{2}-[0-9]{2} [0-9]{2}\.[0-9]{2}\.[0-9]{2}\.bak$' ||
      echo "$kept"
  done
}
