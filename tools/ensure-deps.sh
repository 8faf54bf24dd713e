#!/bin/sh
# Installs what the build needs when it is missing (Debian packages; root only).
missing=""
command -v cmake >/dev/null 2>&1 || missing="$missing cmake"
command -v g++ >/dev/null 2>&1 || missing="$missing g++"
command -v make >/dev/null 2>&1 || missing="$missing make"
command -v clang-format >/dev/null 2>&1 || missing="$missing clang-format"
[ -f /usr/include/gtest/gtest.h ] || missing="$missing libgtest-dev"
[ -z "$missing" ] && exit 0
if [ "$(id -u)" != "0" ]; then
    echo "Missing build tools:$missing (install them with apt-get)" >&2
    exit 1
fi
echo "Installing:$missing" >&2
apt-get update -qq && DEBIAN_FRONTEND=noninteractive apt-get install -y -qq $missing
