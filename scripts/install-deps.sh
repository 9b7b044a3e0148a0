#!/usr/bin/env bash
# Installs the Debian packages the build and the tests need; only the missing ones.
# Safe to run any number of times.
set -euo pipefail

packages=(
  build-essential cmake ninja-build ccache pkg-config
  qt6-base-dev qt6-base-dev-tools libqt6opengl6-dev qt6-multimedia-dev
  libgmime-3.0-dev libsimpleini-dev libicu-dev libsodium-dev libvectorscan-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-dev
  xvfb xauth xdotool x11-utils imagemagick openbox trayer fonts-wqy-microhei libqt6svg6 qt6-translations-l10n
  dovecot-core dovecot-pop3d strace openssl openssh-server openssh-client microsocks netcat-openbsd python3
  tinyproxy-bin python3-aiosmtpd dnsmasq-base bind9-dnsutils
  libsecret-1-dev gnome-keyring libsecret-tools dbus
  librsvg2-bin file lintian appstream desktop-file-utils man-db
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing: ${missing[*]}"
sudo=""
if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
