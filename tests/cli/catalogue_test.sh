#!/usr/bin/env bash
# The Russian catalogue against the program's texts: every message marked with N_ in
# cli/cli_texts.h and cli/options.h has its Russian in cli/po/ru.po, the catalogue holds no
# message the program no longer has, and each translation puts in the same words ({1}, {2}...) as
# its English.
# Usage: catalogue_test.sh SOURCE_DIR. Exit 77 (skipped) without gettext's tools.
set -uo pipefail
source_dir=$1
command -v xgettext >/dev/null && command -v msgcmp >/dev/null && command -v msgexec >/dev/null ||
  { echo "no gettext tools: skipped"; exit 77; }
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
check() {
  local what=$1
  shift
  if "$@"; then echo "ok: $what"; else echo "FAILED: $what" >&2; failures=$((failures + 1)); fi
}
catalogue=$source_dir/cli/po/ru.po
xgettext --keyword= --keyword=N_ --from-code=UTF-8 -o "$work/cli.pot" \
  "$source_dir/cli/cli_texts.h" "$source_dir/cli/options.h"
check "the program has messages marked for the catalogue" test -s "$work/cli.pot"
check "every message has its Russian" msgcmp "$catalogue" "$work/cli.pot"
check "the catalogue holds no message the program lacks" \
  msgcmp --use-untranslated "$work/cli.pot" "$catalogue"
check "no message is left untranslated" \
  test -z "$(msgattrib --untranslated --no-obsolete "$catalogue" | grep -v '^#' | sed '1,/^$/d')"
# msgexec gives each translation on standard input and its English in MSGEXEC_MSGID.
words_alike() {
  msgexec -i "$catalogue" bash -c '
    [ -z "$MSGEXEC_MSGID" ] && exit 0
    english=$(grep -o "{[0-9]}" <<<"$MSGEXEC_MSGID" | sort | tr -d "\n")
    russian=$(grep -o "{[0-9]}" | sort | tr -d "\n")
    [ "$english" = "$russian" ] || { echo "different words in: $MSGEXEC_MSGID" >&2; exit 1; }'
}
check "each translation puts in the words its English does" words_alike
[ "$failures" -eq 0 ]
