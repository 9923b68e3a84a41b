#!/usr/bin/env bash
# Checks the release files in a folder that scripts/package.sh wrote:
#   check_packages.sh DIST WINDOW_TESTS.exe
# the zip (exactly its files, the read-me and license as Windows text, programs that need only
# the DLLs Windows 7 SP1 has, no time stamp in their headers, both programs starting under Wine),
# the .deb (its metadata and files, its program run from the unpacked tree, its manual page, its
# bash completion, lintian), and SHA256SUMS. WINDOW_TESTS.exe is the window tests of the windows
# preset, which drive the zip's window program. Needs Wine's environment (scripts/wine-env.sh) and
# a display. Prints each failed check and exits non-zero when one failed.
set -euo pipefail
dist=$(cd "$1" && pwd)
window_tests=$2
repo=$(cd "$(dirname "$0")/../.." && pwd)

version=$(sed -n 's/^project([A-Za-z]* VERSION \([0-9.]*\).*/\1/p' "$repo/CMakeLists.txt")
zip=tervane-line-changer-$version-windows-x64.zip
deb=tervane-line-changer-cli_${version}_amd64.deb
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

failures=0
fail() {
  echo "FAILED: $*" >&2
  failures=$((failures + 1))
}
# check NAME COMMAND...: runs the command, a failure when it fails.
check() {
  local name=$1
  shift
  if "$@"; then echo "ok: $name"; else fail "$name"; fi
}

# The lines of a text that end without CR, counted.
lines_without_cr() { grep -c $'[^\r]$\|^$' "$1" || true; }

echo "Release files in $dist, version $version"
check "the folder holds the zip, the .deb and SHA256SUMS, nothing else" \
  test "$(cd "$dist" && ls | sort)" = "$(printf '%s\n' SHA256SUMS "$zip" "$deb" | sort)"
check "SHA256SUMS covers both and matches" \
  bash -c "cd '$dist' && test \$(wc -l <SHA256SUMS) -eq 2 && sha256sum --quiet -c SHA256SUMS"

# --- The Windows zip ---
unzip -q "$dist/$zip" -d "$work/zip"
check "the zip holds exactly the two programs, the license and the read-me" \
  test "$(unzip -Z1 "$dist/$zip" | sort)" = "$(printf '%s\n' LICENSE.txt README.txt \
    tervane-line-changer-cli.exe tervane-line-changer.exe)"
for text in README.txt LICENSE.txt; do
  check "$text has Windows line ends only" test "$(lines_without_cr "$work/zip/$text")" -eq 0
done
check "the license names its holder" grep -q "Copyright (c) .* Tervane team" "$work/zip/LICENSE.txt"
check "the read-me is UTF-8 with its byte order mark" \
  test "$(head -c 3 "$work/zip/README.txt" | od -An -tx1 | tr -d ' ')" = efbbbf
check "the read-me tells how to use both programs" bash -c "
  grep -q 'tervane-line-changer.exe' '$work/zip/README.txt' &&
  grep -q 'tervane-line-changer-cli \[options\] FILE' '$work/zip/README.txt' &&
  grep -q -- '--dry-run' '$work/zip/README.txt' && grep -q 'Начать' '$work/zip/README.txt'"
check "the read-me speaks Russian first, then English" bash -c "
  russian=\$(grep -n -m1 'Установка' '$work/zip/README.txt' | cut -d: -f1) &&
  english=\$(grep -n -m1 '^Install' '$work/zip/README.txt' | cut -d: -f1) &&
  test \"\$russian\" -lt \"\$english\""
check "the read-me holds only what a player on Windows needs" \
  bash -c "! grep -n -i -e 'linux' -e 'SIGTERM' -e '<version>' -e '\\.deb' '$work/zip/README.txt'"
check "the read-me is plain text, without Markdown's marks" \
  bash -c "! grep -n -e '\*\*' -e '\`' -e '<!--' -e '](' -e '^|' -e '^#' '$work/zip/README.txt'"
for program in tervane-line-changer tervane-line-changer-cli; do
  check "$program.exe has no time stamp in its header" bash -c "
    x86_64-w64-mingw32-objdump -p '$work/zip/$program.exe' |
      grep -q '^Time/Date[[:space:]]*Thu Jan  1 00:00:00 1970'"
done
# Static programs: they import only what the import lists allow, all of it in Windows 7 SP1's DLLs.
check "the window program imports only what Windows 7 SP1 has" \
  cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM="$work/zip/tervane-line-changer.exe" \
    -DALLOWED="$repo/ui/allowed-imports.txt" -P "$repo/cmake/check_imports.cmake"
check "the console program imports only what Windows 7 SP1 has" \
  cmake -DOBJDUMP=x86_64-w64-mingw32-objdump -DPROGRAM="$work/zip/tervane-line-changer-cli.exe" \
    -DALLOWED="$repo/cli/allowed-imports.txt" -P "$repo/cmake/check_imports.cmake"

cli_version=$(wine "$work/zip/tervane-line-changer-cli.exe" --version </dev/null | tr -d '\r')
check "the console program starts under Wine and prints its version" \
  test "$cli_version" = "tervane-line-changer-cli $version"
# The window tests drive the zip's program: it opens with its defaults, closes, and carries its
# icon, manifest and version. As in scripts/test-windows.sh they run once more after a failure:
# now and then a Wine process ends at its start (CreateProcess then fails with error 1359).
window_tests_on_zip() {
  local attempt
  for attempt in 1 2; do
    TERVANE_PROGRAM="$(winepath -w "$work/zip/tervane-line-changer.exe" 2>/dev/null)" \
      LC_ALL=ru_RU.UTF-8 wine "$window_tests" \
      --gtest_filter='StartTest.WindowOpensCentredWithItsDefaultsAndStartFocused:*/CloseTest.*:ProgramFileTest.*' \
      --gtest_brief=1 && return 0
    echo "(the window tests failed, attempt $attempt of 2)" >&2
  done
  return 1
}
check "the window program starts under Wine, shows its window and closes" window_tests_on_zip

# --- The Debian package ---
field() { dpkg-deb --field "$dist/$deb" "$1"; }
check "the package is tervane-line-changer-cli $version for amd64" test \
  "$(field Package) $(field Version) $(field Architecture)" = "tervane-line-changer-cli $version amd64"
check "the package depends on the C and C++ libraries, with versions (shlibs)" bash -c "
  deps=\$(dpkg-deb --field '$dist/$deb' Depends)
  [[ \$deps == *'libc6 (>= '* && \$deps == *'libstdc++6 (>= '* ]]"
check "the package has a section, a maintainer and a description" bash -c "
  test -n \"\$(dpkg-deb --field '$dist/$deb' Section)\" &&
  test -n \"\$(dpkg-deb --field '$dist/$deb' Maintainer)\" &&
  test \$(dpkg-deb --field '$dist/$deb' Description | wc -l) -gt 2"
# Mode, owner and path of every file (folders aside), sorted.
expected_files="-rw-r--r-- root/root ./usr/share/bash-completion/completions/tervane-line-changer-cli
-rw-r--r-- root/root ./usr/share/doc/tervane-line-changer-cli/changelog.gz
-rw-r--r-- root/root ./usr/share/doc/tervane-line-changer-cli/copyright
-rw-r--r-- root/root ./usr/share/locale/ru/LC_MESSAGES/tervane-line-changer-cli.mo
-rw-r--r-- root/root ./usr/share/man/man1/tervane-line-changer-cli.1.gz
-rwxr-xr-x root/root ./usr/bin/tervane-line-changer-cli"
check "the package holds the program, its catalogue, manual page, completion, copyright and change log" \
  test "$(dpkg-deb --contents "$dist/$deb" | awk '$1 !~ /^d/ {print $1, $2, $6}' | sort)" \
    = "$(sort <<<"$expected_files")"
check "the package's folders are root's and open to all" test \
  "$(dpkg-deb --contents "$dist/$deb" | awk '$1 ~ /^d/ && ($1 != "drwxr-xr-x" || $2 != "root/root")')" = ""

dpkg-deb -x "$dist/$deb" "$work/deb"
program=$work/deb/usr/bin/tervane-line-changer-cli
check "the unpacked program prints its version" \
  test "$("$program" --version)" = "tervane-line-changer-cli $version"
# The catalogue is found where the package puts it, beside the program.
check "the unpacked program speaks Russian on a Russian locale, English in C" bash -c "
  test \"\$(LC_ALL=ru_RU.UTF-8 '$program' --bogus 2>&1 | head -1)\" = \
    'tervane-line-changer-cli: неизвестный параметр --bogus' &&
  test \"\$(LC_ALL=C '$program' --bogus 2>&1 | head -1)\" = \
    'tervane-line-changer-cli: unknown option --bogus'"
printf '[WORLD 1]\r\nTIMER=500\r\nTIMER=50\r\n' >"$work/save.scp"
check "the unpacked program rewrites a save and keeps its backup" bash -c "
  '$program' '$work/save.scp' >/dev/null &&
  test \"\$(cat '$work/save.scp')\" = \"\$(printf '[WORLD 1]\r\nTIMER=1\r\nTIMER=50\r\n')\" &&
  test \"\$(cat '$work/save.bak')\" = \"\$(printf '[WORLD 1]\r\nTIMER=500\r\nTIMER=50\r\n')\""

# The long options, as the program's own --help lists them.
options=$("$program" --help | grep -o -- '--[a-z][a-z-]*' | sort -u)
manual=$work/deb/usr/share/man/man1/tervane-line-changer-cli.1.gz
if MANWIDTH=100 man --warnings -l "$manual" 2>"$work/man-warnings" | col -b >"$work/man.txt"; then
  check "the manual page renders without warnings" test ! -s "$work/man-warnings"
  cat "$work/man-warnings" >&2
  check "the manual page has its name, synopsis and version" bash -c "
    grep -q '^NAME' '$work/man.txt' &&
    grep -q 'tervane-line-changer-cli \\[OPTIONS\\] FILE' '$work/man.txt' &&
    grep -q 'tervane-line-changer-cli $version' '$work/man.txt'"
  for option in $options; do
    check "the manual page describes $option" grep -q -- "$option" "$work/man.txt"
  done
else
  fail "man -l $manual"
fi

# completions WORD...: what bash completes for the command line WORD... (the last one is being
# typed), with the package's completion loaded, in $work/files.
completions() {
  (cd "$work/files" && PATH="$work/deb/usr/bin:$PATH" bash -c '
    source /usr/share/bash-completion/bash_completion
    source "$1"
    shift
    COMP_WORDS=("$@")
    COMP_CWORD=$(($# - 1))
    COMP_LINE="$*"
    COMP_POINT=${#COMP_LINE}
    _tervane_line_changer_cli tervane-line-changer-cli "${COMP_WORDS[-1]}" "${COMP_WORDS[-2]}"
    printf "%s\n" "${COMPREPLY[@]}"' completion \
    "$work/deb/usr/share/bash-completion/completions/tervane-line-changer-cli" "$@")
}
mkdir -p "$work/files"
touch "$work/files/tervaneworld.scp"
offered=$(completions tervane-line-changer-cli -- | sort -u)
check "the completion offers every option the program lists" test "$offered" = "$options"
check "the completion offers the short options too" \
  test "$(completions tervane-line-changer-cli - | grep -c '^-[a-z]$')" -ge 5
check "the completion finishes an option" \
  test "$(completions tervane-line-changer-cli --dry)" = "--dry-run"
check "the completion offers file names for FILE" \
  test "$(completions tervane-line-changer-cli --dry-run terv)" = "tervaneworld.scp"
check "the completion offers nothing for the value of --key" \
  test "$(completions tervane-line-changer-cli --key '')" = ""

# binary-has-unneeded-section (information only): the compiler's version note in .comment,
# which Debian's own packages drop with dh_strip; CPack strips with plain strip.
check "lintian finds nothing (but the explained .comment note)" \
  lintian --info --pedantic --fail-on error,warning,info,pedantic \
    --suppress-tags binary-has-unneeded-section \
    "$dist/$deb"

if [ "$failures" -gt 0 ]; then
  echo "$failures check(s) of the release files failed" >&2
  exit 1
fi
echo "All checks of the release files passed"
