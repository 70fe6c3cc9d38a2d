# Cross build for 32-bit ARM Linux (Debian armhf) with Debian's
# g++-arm-linux-gnueabihf; programs run under qemu-arm. Debian's baseline,
# which the compiler targets by default: ARMv7-A, VFPv3-D16, hard float,
# Thumb-2, no NEON (32-bit NEON has no double lanes, so the vector code is
# scalar VFP arithmetic there). The flags are spelled out so that another
# compiler gives the same target.
set(CMAKE_SYSTEM_PROCESSOR armv7l)
set(MELLIX_LINUX_TRIPLET arm-linux-gnueabihf)
set(MELLIX_QEMU_USER qemu-arm)
set(CMAKE_CXX_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard")
set(CMAKE_C_FLAGS_INIT "-march=armv7-a -mfpu=vfpv3-d16 -mfloat-abi=hard")
include(${CMAKE_CURRENT_LIST_DIR}/linux-arm-common.cmake)
