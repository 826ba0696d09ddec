#!/usr/bin/env bash
# The platform and server tests under ThreadSanitizer, in a build folder of their own. A race the
# sanitizer reports, in a test or in a server process a test starts, fails the run.
# Usage: scripts/tsan.sh [build-dir]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${1:-$here/build-tsan}"
tests=(test_wire_codec test_json_writer test_data_set test_tasks test_computer_identity test_baglanti
    test_server_http test_method_dispatch test_result_table test_worker_pool test_ordering_methods test_history_methods
    test_access_rule)

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVELMORA_SANITIZE=thread \
    -DVELMORA_WERROR="${VELMORA_WERROR:-OFF}" -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora-server "${tests[@]}"

reports="$(mktemp -d)"
pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen \
    TSAN_OPTIONS="suppressions=$here/tests/tsan.supp log_path=$reports/tsan second_deadlock_stack=1 die_after_fork=0" \
    ctest --output-on-failure -j2 -R "$pattern") || status=$?
if compgen -G "$reports/tsan*" >/dev/null; then
    cat "$reports"/tsan* >&2
    echo "ThreadSanitizer reported the races above" >&2
    status=1
fi
rm -rf "$reports"
exit "$status"
