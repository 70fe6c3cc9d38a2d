# Installs the build into a staging root (DESTDIR) and checks that the VST3
# bundle lands complete in its install folder: <prefix>/lib/vst3, or ~/.vst3
# for a user install (MELLIX_USER_INSTALL).
# Arguments: BUILD_DIR, STAGE_DIR, VST3_DIR, TO_HOME, PREFIX, ARCH_DIR, HOME_DIR.
if(TO_HOME)
  set(expected "${HOME_DIR}/.vst3")
else()
  set(expected "${PREFIX}/lib/vst3")
endif()
if(NOT VST3_DIR STREQUAL expected)
  message(FATAL_ERROR "the VST3 install folder is ${VST3_DIR}, expected ${expected}")
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
set(ENV{DESTDIR} ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
set(bundle ${STAGE_DIR}${VST3_DIR}/Mellix.vst3)
foreach(file Contents/${ARCH_DIR}/Mellix.so Contents/Resources/moduleinfo.json)
  if(NOT EXISTS ${bundle}/${file})
    message(FATAL_ERROR "missing from the installed bundle: ${bundle}/${file}")
  endif()
endforeach()
message(STATUS "installed: ${bundle}")
