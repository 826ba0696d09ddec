#!/usr/bin/env bash
# The tests that exercise this project's threads and parsers, built with a sanitizer in a build
# folder of their own: AddressSanitizer (memory faults a normal build survives by luck) or
# ThreadSanitizer (races between the server's I/O and worker threads, the client's tasks and
# stream thread). Only these tests and the server they start are built, not the whole tree twice.
# A fault the sanitizer reports, in a test or in a server process a test starts, fails the run.
# Usage: scripts/sanitize.sh address|thread [build-dir] [extra ctest options...]
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
kind="${1:?usage: scripts/sanitize.sh address|thread [build-dir]}"
build="${2:-$here/build-$kind}"
shift $(($# < 2 ? $# : 2))

# Threads: the client's tasks and connection, the server's service, pool and handlers.
threads=(test_tasks test_baglanti test_uzak_cagri test_server_http test_method_dispatch test_worker_pool
    test_ordering_methods test_statement_methods test_order_history_methods test_balance_methods
    test_desk_methods test_notice_methods test_mail_methods test_access_rule)
# Parsers and writers of what comes from outside: the wire, worksheets, quick order lists.
parsers=(test_wire_codec test_json_writer test_data_set test_result_table test_xls_writer
    test_hizli_siparis test_virgullu_metin test_computer_identity test_stock_search test_server_tls)

case "$kind" in
address)
    tests=("${threads[@]}" "${parsers[@]}")
    export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=0}"
    ;;
thread)
    tests=("${threads[@]}" test_wire_codec test_json_writer test_data_set test_result_table)
    reports="$(mktemp -d)"
    trap 'rm -rf "$reports"' EXIT
    export TSAN_OPTIONS="suppressions=$here/tests/tsan.supp log_path=$reports/tsan second_deadlock_stack=1 die_after_fork=0"
    ;;
*)
    echo "usage: scripts/sanitize.sh address|thread [build-dir]" >&2
    exit 2
    ;;
esac

# -O1 and line tables only: the sanitizers' reports need no more, and the build takes less time.
# Warnings are the normal build's to check (instrumented code draws spurious ones).
cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -g1 -DNDEBUG" \
    -DVELMORA_SANITIZE="$kind" -DVELMORA_WERROR=OFF -DVELMORA_BUILD_BENCH=OFF >/dev/null
cmake --build "$build" -j"$(nproc)" --target velmora-server "${tests[@]}"

pattern="^($(IFS='|'; echo "${tests[*]}"))\$"
status=0
(cd "$build" && QT_QPA_PLATFORM=offscreen ctest --output-on-failure -j2 -R "$pattern" "$@") || status=$?
if [ "$kind" = thread ] && compgen -G "$reports/tsan*" >/dev/null; then
    cat "$reports"/tsan* >&2
    echo "ThreadSanitizer reported the races above" >&2
    status=1
fi
exit "$status"
