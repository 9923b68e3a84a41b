#!/usr/bin/env bash
# Runs a command as root: as it stands when this is root already, otherwise through sudo, which
# asks for the password when it needs one. as-root.sh COMMAND [ARGS...]
# sudo starts the command with a clean environment: pass variables with `env NAME=VALUE COMMAND`.
set -euo pipefail
if [ "$(id -u)" -eq 0 ]; then
  exec "$@"
fi
if ! command -v sudo >/dev/null; then
  echo "This needs root: run it as root, or install sudo. The command was: $*" >&2
  exit 1
fi
exec sudo -- "$@"
