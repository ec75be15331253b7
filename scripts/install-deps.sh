#!/usr/bin/env bash
# Installs every Debian package the project needs. Safe to run again: apt-get skips what is there.
set -euo pipefail
packages=(
  build-essential cmake ninja-build pkg-config
  libgtest-dev libgmock-dev
  qt6-base-dev qt6-base-dev-tools libgl-dev
  firebird-dev libfbclient2 firebird3.0-server-core firebird3.0-server firebird3.0-utils
  xvfb xauth fonts-dejavu-core locales
  qt6-translations-l10n
  dpkg-dev fakeroot lintian man-db
  desktop-file-utils shared-mime-info libglib2.0-bin systemd
  clang-format python3
  libssl-dev minisign
  tzdata util-linux
  ansible-core
)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
run() { if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo -E "$@"; fi; }
export DEBIAN_FRONTEND=noninteractive
if [ ${#missing[@]} -gt 0 ]; then
  run apt-get update -q
  run apt-get install -y -q --no-install-recommends "${missing[@]}"
fi
# Locales of the number-format tests: comma decimals (de_DE) and point decimals (en_US).
for l in de_DE en_US; do
  locale -a 2>/dev/null | grep -qi "^$l.utf-\?8$" || run localedef -i "$l" -f UTF-8 "$l.UTF-8"
done
