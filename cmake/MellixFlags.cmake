# Compiler settings every Mellix target shares.
#
# The output must be exact to the last bit: IEEE double with round to
# nearest, no fused multiply-add, never fast-math, and SSE2 rather than x87
# extended precision on 32-bit x86.
add_compile_options(-ffp-contract=off -fno-fast-math)
if(CMAKE_SYSTEM_PROCESSOR MATCHES "^(i.86|x86)$" OR CMAKE_SIZEOF_VOID_P EQUAL 4)
  if(CMAKE_SYSTEM_PROCESSOR MATCHES "86")
    add_compile_options(-msse2 -mfpmath=sse)
  endif()
endif()

function(mellix_warnings target)
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                           -Wno-sign-conversion)
  if(MELLIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()
