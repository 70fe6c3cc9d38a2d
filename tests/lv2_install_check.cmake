# Installs the build into a staging root (DESTDIR) and checks that the bundle
# lands complete in the LV2 install directory, that its description is the
# checked-in one byte for byte (mellix.ttl, manifest.ttl and the preset files
# under GOLDEN_DIR), that lv2_validate accepts it and that lilv reads it there
# with every preset of the model's table (TABLE, one "name=values" line each).
# Arguments: BUILD_DIR, STAGE_DIR, LV2_DIR, GOLDEN_TTL, GOLDEN_DIR, TABLE,
# LV2INFO, LV2_VALIDATE, REQUIRE_TOOLS.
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
# So are the manifest and the presets, and the bundle holds no preset the
# golden copy lacks.
file(GLOB_RECURSE golden_files RELATIVE ${GOLDEN_DIR} ${GOLDEN_DIR}/*)
file(GLOB installed_presets RELATIVE ${bundle} ${bundle}/presets/*)
file(GLOB golden_presets RELATIVE ${GOLDEN_DIR} ${GOLDEN_DIR}/presets/*)
list(SORT installed_presets)
list(SORT golden_presets)
if(NOT installed_presets STREQUAL golden_presets)
  message(FATAL_ERROR "installed presets ${installed_presets}, golden ${golden_presets}")
endif()
foreach(file IN LISTS golden_files)
  file(READ ${bundle}/${file} installed HEX)
  file(READ ${GOLDEN_DIR}/${file} golden HEX)
  if(NOT installed STREQUAL golden)
    message(FATAL_ERROR "the installed ${file} differs from ${GOLDEN_DIR}/${file}")
  endif()
endforeach()
have_tool("${LV2_VALIDATE}" lv2_validate found)
if(found)
  file(GLOB preset_ttls ${bundle}/presets/*.ttl)
  execute_process(COMMAND ${LV2_VALIDATE} ${bundle}/manifest.ttl ${bundle}/mellix.ttl ${preset_ttls}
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
  file(STRINGS ${TABLE} names REGEX "=")
  list(TRANSFORM names REPLACE "=.*" "")
  if(NOT names)
    message(FATAL_ERROR "no presets in ${TABLE}")
  endif()
  foreach(name IN LISTS names)
    if(NOT listing MATCHES "\n[ \t]+${name}\n")
      message(FATAL_ERROR "lv2info does not list the preset ${name}:\n${listing}")
    endif()
  endforeach()
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
