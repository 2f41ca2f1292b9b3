#!/usr/bin/env bash
# Builds everything with AddressSanitizer (its leak checker included) and
# UndefinedBehaviorSanitizer into build-sanitize/ (or $VERMATA_SANITIZE_BUILD_DIR)
# and runs the whole test suite there. Any report fails the test that caused
# it. Extra arguments go to ctest (for example: -R test_word).
#   bash scripts/sanitize.sh [ctest arguments...]
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
bash "$root/scripts/install-deps.sh" --tests
build="${VERMATA_SANITIZE_BUILD_DIR:-$root/build-sanitize}"
cmake -S "$root" -B "$build" -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVERMATA_SANITIZE=ON >/dev/null
cmake --build "$build" -j"$(nproc)"
cd "$build"
export ASAN_OPTIONS="detect_leaks=1:abort_on_error=0:detect_stack_use_after_return=1:strict_init_order=1"
# LeakSanitizer reports every leak at exit; the one test that leaks Qt's own
# memory on purpose sets its suppressions itself (tests/ui/CMakeLists.txt).
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 "$@"
