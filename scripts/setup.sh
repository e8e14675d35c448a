#!/usr/bin/env bash
# Installs every Debian 12 package that building, running and testing the project needs.
# Safe to run again: when everything is already there it only checks and returns.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config git
  libxml2-dev libxmlsec1-dev libxmlsec1-openssl libssl-dev openssl libcurl4-openssl-dev
  libcairo2-dev libpango1.0-dev libharfbuzz-dev libfontconfig-dev fonts-liberation2 fontconfig
  libzint-dev libjpeg62-turbo-dev libstb-dev zlib1g-dev libdeflate-dev libcups2-dev cups cups-client cups-bsd
  qt6-base-dev qt6-translations-l10n libgl-dev xvfb xauth
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  poppler-utils zbar-tools softhsm2 libp11-dev libp11-kit-dev opensc xmlsec1 libxml2-utils python3 strace
  locales
  clang-14 libclang-rt-14-dev llvm-14
)

missing=()
for package in "${packages[@]}"; do
  status=$(dpkg-query -W -f='${Status}' "$package" 2>/dev/null || true)
  [[ "$status" == "install ok installed" ]] || missing+=("$package")
done

if ((${#missing[@]})); then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  export DEBIAN_FRONTEND=noninteractive
  "${sudo_cmd[@]}" apt-get update -qq
  "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# One test formats numbers under a Brazilian locale to prove the output does not depend on it.
if ! locale -a 2>/dev/null | grep -qi '^pt_BR\.utf8$'; then
  sudo_cmd=()
  [[ $(id -u) -eq 0 ]] || sudo_cmd=(sudo)
  "${sudo_cmd[@]}" sed -i 's/^# *pt_BR.UTF-8 UTF-8/pt_BR.UTF-8 UTF-8/' /etc/locale.gen
  grep -q '^pt_BR.UTF-8 UTF-8' /etc/locale.gen || echo 'pt_BR.UTF-8 UTF-8' | "${sudo_cmd[@]}" tee -a /etc/locale.gen >/dev/null
  "${sudo_cmd[@]}" locale-gen >/dev/null
fi
