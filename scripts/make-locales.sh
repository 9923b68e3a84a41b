#!/usr/bin/env bash
# Makes the named UTF-8 locales when the system lacks them (as root, or through sudo):
# make-locales.sh ru_RU en_US. Wine takes the system's code page from the locale it runs in, so the
# window's texts are tested on a Russian (ru_RU: 1251) and a western (en_US: 1252) system.
set -euo pipefail
scripts=$(dirname "$0")
for locale in "$@"; do
  if ! locale -a 2>/dev/null | grep -qix "$locale.utf-\?8"; then
    bash "$scripts/as-root.sh" localedef -i "$locale" -f UTF-8 "$locale.UTF-8"
  fi
done
