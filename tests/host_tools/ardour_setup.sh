# Sourced by the Ardour tests: finds Ardour 7's VST3 scanner and session
# tool (libdir, scanner), skips (77) without them unless
# MELLIX_REQUIRE_HOST_TOOLS=1 is in the environment (Ardour is large, so
# only the CI step that installs it asks), and makes a work folder (work,
# removed at exit unless KEEP is set) holding a fresh HOME.
libdir=/usr/lib/ardour7
scanner="$libdir/ardour-vst3-scanner"
if [ ! -x "$scanner" ] || ! command -v ardour7-lua >/dev/null 2>&1; then
    echo "Ardour 7 is not installed (package ardour)"
    [ "${MELLIX_REQUIRE_HOST_TOOLS:-0}" = 1 ] && exit 1
    exit 77
fi
work=$(mktemp -d)
trap '[ -n "${KEEP:-}" ] || rm -rf "$work"' EXIT
export HOME="$work/home"
