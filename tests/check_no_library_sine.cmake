# Checks that a built plug-in module takes no sine from a C library: the
# stage sine is the plug-in's own, so that every build gives the same bits.
# ELF: no undefined sin, sinf, sinl, sincos or versioned variant in the
# dynamic symbols. PE (the runtime linked in statically): no such import, and
# no such function linked in where the symbol table is kept.
# Usage: cmake -DTOOL=<nm or objdump> -DMODULE=<file> -DKIND=<elf|pe> -P check_no_library_sine.cmake
cmake_minimum_required(VERSION 3.22)
set(pattern "^(_)?(sin|sinf|sinl|sincos|__sin[a-z0-9_]*)(@.*)?$")
set(found "")
if(KIND STREQUAL "elf")
  execute_process(COMMAND ${TOOL} -D --undefined-only ${MODULE} OUTPUT_VARIABLE dump
                  RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} -D --undefined-only ${MODULE} failed")
  endif()
  string(REPLACE "\n" ";" lines "${dump}")
  foreach(line IN LISTS lines)
    if(line MATCHES "U ([^ ]+)$")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "${pattern}")
        list(APPEND found "${name}")
      endif()
    endif()
  endforeach()
elseif(KIND STREQUAL "pe")
  execute_process(COMMAND ${TOOL} -p -t ${MODULE} OUTPUT_VARIABLE dump RESULT_VARIABLE status)
  if(NOT status EQUAL 0)
    message(FATAL_ERROR "${TOOL} -p -t ${MODULE} failed")
  endif()
  string(REPLACE ";" "," dump "${dump}")
  string(REPLACE "\n" ";" lines "${dump}")
  foreach(line IN LISTS lines)
    # Imports: "<hint> <name>" under a DLL; symbols: "... (fl ...) 0x... <name>".
    if(line MATCHES "^[ \t]+[0-9a-fA-F]+[ \t]+([A-Za-z_][A-Za-z0-9_]*)$" OR
       line MATCHES "\\(fl[^)]*\\).* ([A-Za-z_][A-Za-z0-9_@]*)$")
      set(name "${CMAKE_MATCH_1}")
      if(name MATCHES "${pattern}")
        list(APPEND found "${name}")
      endif()
    endif()
  endforeach()
else()
  message(FATAL_ERROR "KIND must be elf or pe")
endif()
if(found)
  list(REMOVE_DUPLICATES found)
  message(FATAL_ERROR "${MODULE} takes a library sine: ${found}")
endif()
message(STATUS "${MODULE}: no library sine")
