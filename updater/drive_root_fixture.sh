#!/usr/bin/env bash
# setup: gives the test prefix two drives whose roots are folders of the build
# tree: X: empty, Y: holding a "worlds" folder. cleanup: removes them.
set -eu
: "${TESSEL_WINEPREFIX:?TESSEL_WINEPREFIX must name the test prefix}"
roots=$2
case "$1" in
  setup)
    rm -rf "$roots"
    mkdir -p "$roots/empty" "$roots/mush/worlds"
    ln -sfn "$roots/empty" "$TESSEL_WINEPREFIX/dosdevices/x:"
    ln -sfn "$roots/mush" "$TESSEL_WINEPREFIX/dosdevices/y:"
    ;;
  cleanup)
    rm -f "$TESSEL_WINEPREFIX/dosdevices/x:" "$TESSEL_WINEPREFIX/dosdevices/y:"
    rm -rf "$roots"
    ;;
esac
