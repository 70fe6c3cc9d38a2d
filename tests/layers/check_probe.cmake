# Builds one layer probe and judges how it went (see layer_probe.cmake).
# Arguments: BUILD_DIR, TARGET, VERDICT (ALLOWED or FORBIDDEN), HEADER.
#
# A FORBIDDEN probe holds only when the build fails, its one error is the
# compiler's "not found" for HEADER, and that error is the probe's own
# include (gcc puts it at <command-line>, the header being a macro from
# there; clang at the probe's .cpp), not one in a header further down.
foreach(argument BUILD_DIR TARGET VERDICT HEADER)
  if(NOT DEFINED ${argument})
    message(FATAL_ERROR "check_probe.cmake needs -D${argument}=...")
  endif()
endforeach()

execute_process(COMMAND ${CMAKE_COMMAND} --build ${BUILD_DIR} --target ${TARGET}
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)

# The build's own words first, as they came, then the judgement.
macro(wrong_probe reason)
  message(NOTICE "${output}")
  message(FATAL_ERROR "wrong probe: ${TARGET} ${reason}")
endmacro()

if(VERDICT STREQUAL "ALLOWED")
  if(NOT status EQUAL 0)
    wrong_probe("should build but does not")
  endif()
  message(STATUS "${TARGET} builds: the layer sees ${HEADER}")
  return()
endif()
if(NOT VERDICT STREQUAL "FORBIDDEN")
  message(FATAL_ERROR "check_probe.cmake: VERDICT is '${VERDICT}', not ALLOWED or FORBIDDEN")
endif()

if(status EQUAL 0)
  wrong_probe("builds, so the layer sees ${HEADER}")
endif()

# Read line by line as plain text: no colours, and nothing that CMake takes
# for list syntax (the header names hold none of these).
string(ASCII 27 escape)
string(REGEX REPLACE "${escape}\\[[0-9;]*[mK]" "" text "${output}")
string(REPLACE ";" "," text "${text}")
string(REPLACE "[" "(" text "${text}")
string(REPLACE "]" ")" text "${text}")
string(REGEX MATCHALL "[^\n]*error:[^\n]*" errors "${text}")

set(not_found_gcc ": fatal error: ${HEADER}: No such file or directory")
set(not_found_clang ": fatal error: '${HEADER}' file not found")
set(not_found_anywhere FALSE)
set(not_found_by_probe FALSE)
foreach(line IN LISTS errors)
  foreach(suffix IN ITEMS "${not_found_gcc}" "${not_found_clang}")
    string(LENGTH "${line}" line_length)
    string(LENGTH "${suffix}" suffix_length)
    if(line_length LESS suffix_length)
      continue()
    endif()
    math(EXPR where "${line_length} - ${suffix_length}")
    string(SUBSTRING "${line}" ${where} -1 tail)
    if(NOT tail STREQUAL suffix)
      continue()
    endif()
    set(not_found_anywhere TRUE)
    string(SUBSTRING "${line}" 0 ${where} location)
    if(location STREQUAL "<command-line>" OR location MATCHES "\\.cpp:[0-9]+:[0-9]+$")
      set(not_found_by_probe TRUE)
    endif()
  endforeach()
endforeach()

if(NOT not_found_anywhere)
  wrong_probe("fails, but not for ${HEADER} not found")
endif()
if(NOT not_found_by_probe)
  wrong_probe("fails for ${HEADER} not found, but further down, not at the probe's include")
endif()
list(LENGTH errors error_count)
if(NOT error_count EQUAL 1)
  wrong_probe("fails for ${HEADER} not found, and for other errors too")
endif()
message(STATUS "${TARGET} fails as it should: ${HEADER} not found")
