# Sourced by the Ardour tests: finds Ardour 7's VST3 scanner and session
# tool (libdir, scanner), skips (77) without them unless
# MELLIX_REQUIRE_HOST_TOOLS=1 is in the environment (Ardour is large, so
# only the CI step that installs it asks), makes a work folder (work,
# removed at exit unless KEEP is set) holding a fresh HOME, and defines
# ardour_lua for the session runs.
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
# No plug-in folder of the machine's: each test points the variable of the
# format it loads at the build tree. Ardour still looks in ~/.vst3 (the
# fresh HOME), /usr/local/lib/vst3 and /usr/lib/vst3, and in the VST 2.4
# folders under /usr, but the session tool takes only what the scanner has
# indexed in this HOME's cache; lilv reads LV2_PATH alone.
mkdir -p "$work/none"
export LV2_PATH="$work/none" VST3_PATH="$work/none" LXVST_PATH="$work/none"

# Ardour 7.3 picks AVX-512 routines where the CPU has them, and its
# mix_buffers_no_gain then writes up to seven floats past the end of the
# destination for some alignments of source against destination (its 4-
# and 8-float steps toward a common 64-byte boundary ignore the count
# left). Its export mixes the master's delay line into a heap buffer that
# way, so a render overwrites whatever block follows, depending on where
# the buffers fall: the run dies later in a free (often as the session
# closes), or the render comes out wrong. The SSE routines (flags:
# flush-to-zero, denormals-are-zero, SSE, SSE2; every x86-64 CPU has them)
# stay inside their buffers.
case $(uname -m) in
x86_64 | amd64) export ARDOUR_FPU_FLAGS=15 ;;
esac
# glibc's heap checking in the session runs: a write past a heap block, by
# the plug-in or by Ardour, aborts the run when the block is freed instead
# of passing unseen or crashing some later run.
heap_check=$(/sbin/ldconfig -p 2>/dev/null | sed -n 's/^[[:space:]]*libc_malloc_debug\.so\.0 .*=> //p' | head -n 1)

# ardour_lua LOG SCRIPT ARG...: one headless session run, all its output in
# LOG. Anything but exit status 0 (a crash after the script's last line
# too) shows LOG and fails the test.
ardour_lua() {
    log="$1"
    shift
    status=0
    LD_PRELOAD="$heap_check" GLIBC_TUNABLES=glibc.malloc.check=3 \
        timeout 240 ardour7-lua "$@" >"$log" 2>&1 || status=$?
    [ "$status" -eq 0 ] && return 0
    cat "$log"
    echo "ardour7-lua $(basename "$1") exited with status $status"
    exit 1
}
