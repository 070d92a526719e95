#!/usr/bin/env bash
# Installs the Debian packages the build, the tests and the application need; skips what is present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build ccache pkg-config git openssl clang-format python3
  qt6-base-dev qt6-base-dev-tools qt6-declarative-dev qt6-declarative-dev-tools qt6-declarative-private-dev
  qt6-websockets-dev qt6-httpserver-dev qt6-tools-dev
  qt6-multimedia-dev qml6-module-qtmultimedia gstreamer1.0-plugins-base gstreamer1.0-plugins-good
  qml6-module-qtquick qml6-module-qtquick-controls qml6-module-qtquick-layouts
  qml6-module-qtquick-dialogs qml6-module-qt-labs-folderlistmodel qml6-module-qtquick-window
  qml6-module-qtquick-templates
  qml6-module-qtquick-shapes qml6-module-qtqml-workerscript qml6-module-qtqml
  qml6-module-qtqml-models qml6-module-qttest
  libqt6sql6-sqlite libqt6sql6-psql libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins
  qcoro-qt6-dev qtkeychain-qt6-dev qt6-translations-l10n libquazip1-qt6-dev libexpat1-dev libsqlite3-dev libssl-dev libxlsxwriter-dev
  libgtest-dev libgmock-dev libbenchmark-dev python3-openpyxl python3-reportlab python3-xlsxwriter time
  postgresql postgresql-contrib libpq-dev ca-certificates curl
  xvfb xauth xdg-utils tzdata fonts-roboto fonts-liberation2 fonts-material-design-icons-iconfont
  poppler-utils libzxing-dev tesseract-ocr tesseract-ocr-eng
  chromium-headless-shell
  libgl1-mesa-dri libegl1 libxkbcommon-x11-0 libxcb-cursor0 libxcb1-dev
)

# The conformance test runs the official JavaScript client: Debian's Node.js (18) and npm, unless
# a Node.js is already there (a newer one brings its own npm; Debian's npm would conflict with it).
if ! command -v node >/dev/null; then PACKAGES+=(nodejs); fi
if ! command -v npm >/dev/null; then PACKAGES+=(npm); fi

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

SUDO=""
if [ "$(id -u)" -ne 0 ]; then
  SUDO="sudo"
fi
echo "Installing: ${missing[*]}"
export DEBIAN_FRONTEND=noninteractive
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}"
