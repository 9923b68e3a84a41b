#!/usr/bin/env bash
# Times the program's runs in its real window under Wine: a 200,000-line save with 20,000
# replacements against the same save with none (see bench/window_bench.cpp); with --size-mb N, a
# save of N MB with no matching line against the floor of copying and flushing it. Builds the
# "windows" preset first; uses a virtual X display when there is no DISPLAY. Prints the times.
exec bash "$(dirname "$0")/run_under_wine.sh" window_bench "$@"
