# Cross build for 64-bit ARM Linux (Debian arm64) with Debian's
# g++-aarch64-linux-gnu; programs run under qemu-aarch64. NEON is the
# baseline: the stage sine's two lanes are NEON there.
set(CMAKE_SYSTEM_PROCESSOR aarch64)
set(MELLIX_LINUX_TRIPLET aarch64-linux-gnu)
set(MELLIX_QEMU_USER qemu-aarch64)
include(${CMAKE_CURRENT_LIST_DIR}/linux-arm-common.cmake)
