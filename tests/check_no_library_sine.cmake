# Checks that a built plug-in module takes no sine from a C library: the
# stage sine is the plug-in's own, so that every build gives the same bits.
# ELF: no undefined sin, sinf, sinl, sincos or versioned variant in the
# dynamic symbols. PE (the runtime linked in statically): no such import, and
# no such function linked in where the symbol table is kept.
# Usage: cmake -DTOOL=<nm or objdump> -DMODULE=<file> -DKIND=<elf|pe> -P check_no_library_sine.cmake
cmake_minimum_required(VERSION 3.22)
set(pattern "^(_)?(sin|sinf|sinl|sincos|__sin[a-z0-9_]*)(@.*)?$")
# The dump to read and the line shapes that name a symbol in it.
if(KIND STREQUAL "elf")
  set(options -D --undefined-only)
  set(shapes "U ([^ ]+)$")
elseif(KIND STREQUAL "pe")
  set(options -p -t)
  # Imports: "<hint> <name>" under a DLL; symbols: "... (fl ...) 0x... <name>".
  set(shapes "^[ \t]+[0-9a-fA-F]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)$"
             "\\(fl[^)]*\\).* ([A-Za-z_][A-Za-z0-9_@]*)$")
else()
  message(FATAL_ERROR "KIND must be elf or pe")
endif()
execute_process(COMMAND ${TOOL} ${options} ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "${TOOL} ${options} ${MODULE} failed")
endif()
string(REPLACE ";" "," dump "${dump}")
string(REPLACE "\n" ";" lines "${dump}")
set(found "")
foreach(line IN LISTS lines)
  foreach(shape IN LISTS shapes)
    if(line MATCHES "${shape}")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "${pattern}")
        list(APPEND found "${name}")
      endif()
    endif()
  endforeach()
endforeach()
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${MODULE} takes a library sine: ${found}")
endif()
message(STATUS "${MODULE}: no library sine")
