#!/usr/bin/env bash
# Installs what the build, the tests and the demo need on Debian 12, and nothing when it is all there.
set -euo pipefail

packages=(
  cmake ninja-build g++-mingw-w64-i686-posix googletest nlohmann-json3-dev libz-mingw-w64-dev
  wine wine32:i386 fonts-wine xvfb xauth x11-apps imagemagick fonts-wqy-microhei locales tzdata
  python3 python3-thrift unicode-data
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}\n' "$p" 2>/dev/null | grep -q '^install ok installed$'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: missing packages (run as root to install): ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  if ! dpkg --print-foreign-architectures | grep -qx i386; then
    dpkg --add-architecture i386
  fi
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Wine runs under a Chinese locale so that the ANSI code page is 936, as on the suite's machines.
if ! locale -a 2>/dev/null | grep -qi '^zh_CN\.utf-\?8$'; then
  if [ "$(id -u)" != 0 ]; then
    echo "setup: locale zh_CN.UTF-8 missing (run as root to generate it)" >&2
    exit 1
  fi
  sed -i 's/^# *\(zh_CN.UTF-8 UTF-8\)/\1/' /etc/locale.gen
  grep -q '^zh_CN.UTF-8 UTF-8' /etc/locale.gen || echo 'zh_CN.UTF-8 UTF-8' >> /etc/locale.gen
  locale-gen >/dev/null
fi
