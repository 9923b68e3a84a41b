#!/usr/bin/env bash
# Watches the program's window under Wine during a run of several seconds: whether the system
# counts it as not responding, and how its counter grows (see bench/window_liveness_bench.cpp).
# An argument sets the number of matching lines (default 100,000). Builds the "windows" preset
# first; uses a virtual X display when there is no DISPLAY.
exec bash "$(dirname "$0")/run_under_wine.sh" window_liveness_bench "$@"
