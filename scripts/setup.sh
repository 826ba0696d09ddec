#!/usr/bin/env bash
# Installs what the build needs (Debian packages, when missing), configures and builds.
# Usage: scripts/setup.sh [build-dir] [extra cmake options...]
#        scripts/setup.sh --packages     (only the packages)
set -euo pipefail
here="$(cd "$(dirname "$0")/.." && pwd)"
packages_only=""
[ "${1:-}" = "--packages" ] && packages_only=1 && shift
build="${1:-$here/build}"
shift || true

packages=(cmake ninja-build ccache pkg-config g++ qt6-base-dev libqt6sql6-sqlite libqt6sql6-psql postgresql libcpp-httplib-dev libssl-dev openssl libboost-dev xvfb xauth python3-xlrd libcurl4-openssl-dev python3-aiosmtpd libfreexl-dev libquazip1-qt6-dev python3-openpyxl python3-xlwt libsodium-dev libsimdjson-dev libsqlite3-dev libpq-dev haproxy)
missing=()
for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_cmd=""
    [ "$(id -u)" -ne 0 ] && sudo_cmd="sudo"
    $sudo_cmd apt-get update -qq
    DEBIAN_FRONTEND=noninteractive $sudo_cmd apt-get install -y -qq "${missing[@]}" >/dev/null
fi
[ -n "$packages_only" ] && exit 0

cmake -S "$here" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
