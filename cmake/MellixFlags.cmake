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
  target_compile_options(${target} PRIVATE -Wall -Wextra -Wpedantic -Wconversion
                                           -Wno-sign-conversion)
  if(MELLIX_WERROR)
    target_compile_options(${target} PRIVATE -Werror)
  endif()
endfunction()

# mellix_module_link_rules(<target> <exports.map> [<exports.def>])
# What a loadable plug-in module exports, and how it binds its imports.
function(mellix_module_link_rules target exports_map)
  if(WIN32)
    if(ARGC GREATER 2)
      # A stray stdcall declaration of an entry point must fail the link
      # rather than be matched silently to its decorated name.
      target_sources(${target} PRIVATE ${ARGV2})
      target_link_options(${target} PRIVATE -Wl,--disable-stdcall-fixup)
    endif()
  else()
    # -z now binds sin and the rest when the host loads the module, so the
    # first processing call never goes through the dynamic loader.
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map} -Wl,-z,defs
                        -Wl,-z,now)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${exports_map})
  endif()
endfunction()
