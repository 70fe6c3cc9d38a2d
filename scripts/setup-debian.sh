#!/bin/sh
# Installs what building and testing Mellix needs on Debian (run as root).
set -eu
export DEBIAN_FRONTEND=noninteractive
SUDO=""
if [ "$(id -u)" -ne 0 ]; then SUDO="sudo"; fi
$SUDO apt-get update -qq
$SUDO apt-get install -y -qq --no-install-recommends \
    build-essential cmake ninja-build pkg-config clang-format \
    libgtest-dev libgmock-dev googletest libbenchmark-dev \
    binutils qtractor xvfb \
    lv2-dev liblilv-dev lilv-utils sordi libsndfile1-dev \
    libcli11-dev libcairo2-dev fonts-dejavu-core \
    >/dev/null
