# Installs the build into a staging root (DESTDIR) and checks that the bundle
# lands complete in the LV2 install directory, that its description is the
# checked-in one byte for byte, that lv2_validate accepts it and that lilv
# reads it there.
# Arguments: BUILD_DIR, STAGE_DIR, LV2_DIR, GOLDEN_TTL, LV2INFO, LV2_VALIDATE,
# REQUIRE_TOOLS.
# True when the tool is there; a missing one fails the check with
# REQUIRE_TOOLS, else skips that part.
function(have_tool path name result)
  if(EXISTS "${path}")
    set(${result} TRUE PARENT_SCOPE)
    return()
  endif()
  if(REQUIRE_TOOLS)
    message(FATAL_ERROR "missing host tool: ${name}")
  endif()
  message("skipping the ${name} check: not installed")
  set(${result} FALSE PARENT_SCOPE)
endfunction()

file(REMOVE_RECURSE ${STAGE_DIR})
set(ENV{DESTDIR} ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(bundle ${STAGE_DIR}${LV2_DIR}/mellix.lv2)
foreach(file manifest.ttl mellix.ttl mellix.so)
  if(NOT EXISTS ${bundle}/${file})
    message(FATAL_ERROR "missing from the installed bundle: ${bundle}/${file}")
  endif()
endforeach()
# The description is generated from the parameter table: a change to the
# table shows here, and the golden copy is updated on purpose.
file(READ ${bundle}/mellix.ttl installed_ttl HEX)
file(READ ${GOLDEN_TTL} golden_ttl HEX)
if(NOT installed_ttl STREQUAL golden_ttl)
  message(FATAL_ERROR "the installed mellix.ttl differs from ${GOLDEN_TTL}")
endif()
have_tool("${LV2_VALIDATE}" lv2_validate found)
if(found)
  execute_process(COMMAND ${LV2_VALIDATE} ${bundle}/manifest.ttl ${bundle}/mellix.ttl
                  RESULT_VARIABLE status OUTPUT_VARIABLE report ERROR_VARIABLE report)
  if(NOT status EQUAL 0 OR NOT report MATCHES "Found 0 errors")
    message(FATAL_ERROR "lv2_validate rejects the installed bundle:\n${report}")
  endif()
endif()
have_tool("${LV2INFO}" lv2info found)
if(found)
  set(ENV{LV2_PATH} ${STAGE_DIR}${LV2_DIR})
  execute_process(COMMAND ${LV2INFO} urn:tallowpine:mellix RESULT_VARIABLE status
                  OUTPUT_VARIABLE listing ERROR_VARIABLE listing)
  if(NOT status EQUAL 0 OR NOT listing MATCHES "Binary: +file://${bundle}/mellix.so")
    message(FATAL_ERROR "lv2info does not find the installed bundle:\n${listing}")
  endif()
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
