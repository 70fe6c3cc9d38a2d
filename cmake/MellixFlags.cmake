# Compiler settings every Mellix target shares.
#
# The output must be exact to the last bit: IEEE double with round to
# nearest, no fused multiply-add, never fast-math, and SSE2 rather than x87
# extended precision on 32-bit x86.
add_compile_options(-ffp-contract=off -fno-fast-math)
# 32-bit x86, native or cross (the MinGW toolchains set i686), and -m32 builds
# on a 64-bit host.
if(CMAKE_SIZEOF_VOID_P EQUAL 4 AND CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86|x86_64|AMD64)$")
  set(MELLIX_X86_32 ON)
  add_compile_options(-msse2 -mfpmath=sse)
endif()

if(MINGW)
  # The runtime (libgcc, libstdc++, winpthread) linked in, so that the DLL and
  # the test programs import only system DLLs.
  add_link_options(-static)
  if(MELLIX_X86_32)
    # 32-bit Windows hosts may call with the stack aligned to 4 bytes only;
    # every function that needs more realigns it itself.
    add_compile_options(-mincoming-stack-boundary=2)
  endif()
endif()

function(mellix_warnings target)
  # -Wno-psabi: GCC notes that four-lane vectors pass differently with and
  # without AVX; the vector code is inlined into the functions built for
  # each instruction set, so no vector crosses a call.
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                           -Wno-sign-conversion -Wno-psabi)
  if(MELLIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

