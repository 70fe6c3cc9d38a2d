# What both ARM Linux toolchain files share; MELLIX_LINUX_TRIPLET names the
# target (Debian's cross compilers and multiarch triplet) and
# MELLIX_QEMU_USER the qemu-user program that runs its programs: the tests
# and the programs that write the VST3 description and the preset files
# during the build. The target's libraries (libsndfile, lilv, cairo) come
# from Debian's multiarch packages (e.g. libsndfile1-dev:arm64), whose
# loader and libraries sit in / where qemu-user finds them; see
# scripts/setup-arm.sh.
set(CMAKE_SYSTEM_NAME Linux)
set(CMAKE_C_COMPILER ${MELLIX_LINUX_TRIPLET}-gcc)
set(CMAKE_CXX_COMPILER ${MELLIX_LINUX_TRIPLET}-g++)
set(CMAKE_LIBRARY_ARCHITECTURE ${MELLIX_LINUX_TRIPLET})

# Multiarch: the target's libraries in /usr/lib/<triplet>, the headers in
# /usr/include (shared) and /usr/include/<triplet>. Programs are the host's.
set(CMAKE_FIND_ROOT_PATH / /usr/${MELLIX_LINUX_TRIPLET})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE BOTH)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)
set(CMAKE_IGNORE_PATH /usr/lib/x86_64-linux-gnu /lib/x86_64-linux-gnu
                      /usr/lib/x86_64-linux-gnu/cmake)

# pkg-config looks only at the target's .pc files.
set(ENV{PKG_CONFIG_LIBDIR} /usr/lib/${MELLIX_LINUX_TRIPLET}/pkgconfig:/usr/share/pkgconfig)
set(ENV{PKG_CONFIG_PATH} "")
set(ENV{PKG_CONFIG_SYSROOT_DIR} "")

# The kernel runs the target's programs itself where binfmt_misc has
# Debian's qemu-user-binfmt entry for it (scripts/setup-arm.sh registers it):
# the renderer's end-to-end tests need that, as the renderer starts its batch
# workers by running itself.
set(MELLIX_BINFMT_ENTRY /proc/sys/fs/binfmt_misc/${MELLIX_QEMU_USER})

find_program(MELLIX_QEMU_USER_PROGRAM ${MELLIX_QEMU_USER})
if(MELLIX_QEMU_USER_PROGRAM)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${MELLIX_QEMU_USER_PROGRAM})
else()
  message(WARNING "${MELLIX_QEMU_USER} not found (Debian package qemu-user): the build cannot "
                  "write its VST3 description and presets, and the tests cannot run")
endif()
