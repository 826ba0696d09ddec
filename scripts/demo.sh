#!/usr/bin/env bash
# Builds, starts the reference server with its demo data on loopback and opens the client
# against it. The server stops when the client ends.
# Usage: scripts/demo.sh [bayi|temsilci]   (which demo user this computer logs in as)
# With VELMORA_DEMO_UPDATE=1 the server reports a newer client version, so the client downloads
# and starts the installer. The demo's installer is a small script that only appends how it was
# started to demo-installer.log in the build folder.
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
build="${VELMORA_BUILD_DIR:-$here/build}"
user="${1:-bayi}"
bash "$here/scripts/setup.sh" "$build"

data="$build/demo-data"
log="$build/demo-server.log"
installer="$build/demo-installer.sh"
cat >"$installer" <<EOF
#!/bin/sh
echo "\$(date '+%F %T') \$0 \$*" >>"$build/demo-installer.log"
EOF
version="$(sed -n 's/^VELMORA_CLIENT_VERSION:[A-Z]*=//p' "$build/CMakeCache.txt")"
version="${version:-18}"
if [ "${VELMORA_DEMO_UPDATE:-0}" = 1 ]; then version=$((version + 1)); fi

"$build/server/velmora-server" --data "$data" --port 9090 --demo --demo-user "$user" \
    --client-version "$version" --installer "$installer" >"$log" 2>&1 &
server=$!
trap 'kill $server 2>/dev/null || true' EXIT
for _ in $(seq 1 100); do
    grep -q "^listening on" "$log" 2>/dev/null && break
    kill -0 $server 2>/dev/null || { cat "$log"; exit 1; }
    sleep 0.1
done
cat "$log"

if [ -z "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: running the client under Xvfb."
    xvfb-run -a -s "-screen 0 1400x900x24" "$build/app/velmora"
else
    "$build/app/velmora"
fi
