#!/bin/sh
# Installs the build into a staging root (DESTDIR) and checks that
# Mellix.clap lands in the CLAP folder, exports only clap_entry there, and
# that Qtractor's scanner finds it in its installed place.
# Usage: clap_install_test.sh BUILD_DIR STAGE_DIR CLAP_DIR REQUIRED(0|1)
set -eu
build="$1"
stage="$2"
clap_dir="$3"
required="$4"
here=$(dirname "$0")
rm -rf "$stage"
DESTDIR="$stage" cmake --install "$build" >/dev/null
installed="$stage$clap_dir/Mellix.clap"
[ -f "$installed" ] || { echo "not installed: $installed"; exit 1; }
"$here/clap_exports_test.sh" "$installed"
status=0
"$here/qtractor_clap_scan_test.sh" "$installed" "$required" || status=$?
rm -rf "$stage"
exit "$status"
