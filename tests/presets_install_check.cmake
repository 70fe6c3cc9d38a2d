# Installs the build into a staging root (DESTDIR) and checks that the VST3
# and VST 2.4 preset files land in their folders, the same bytes as built:
# ~/.vst3/presets/tallowpine/Mellix and ~/.local/share/mellix/presets/vst2
# for a user install (MELLIX_USER_INSTALL), under <prefix>/share otherwise.
# Arguments: BUILD_DIR, STAGE_DIR, VST3_DIR, VST2_DIR, BUILT_VST3, BUILT_VST2,
# TO_HOME, PREFIX, HOME_DIR.
if(TO_HOME)
  set(expected_vst3 "${HOME_DIR}/.vst3/presets/tallowpine/Mellix")
  set(expected_vst2 "${HOME_DIR}/.local/share/mellix/presets/vst2")
else()
  set(expected_vst3 "${PREFIX}/share/vst3/presets/tallowpine/Mellix")
  set(expected_vst2 "${PREFIX}/share/mellix/presets/vst2")
endif()
if(NOT VST3_DIR STREQUAL expected_vst3 OR NOT VST2_DIR STREQUAL expected_vst2)
  message(FATAL_ERROR "preset folders ${VST3_DIR} and ${VST2_DIR}, expected ${expected_vst3} "
                      "and ${expected_vst2}")
endif()
file(REMOVE_RECURSE ${STAGE_DIR})
set(ENV{DESTDIR} ${STAGE_DIR})
execute_process(COMMAND ${CMAKE_COMMAND} --install ${BUILD_DIR} RESULT_VARIABLE status
                OUTPUT_QUIET)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "cmake --install failed: ${status}")
endif()
foreach(pair "${VST3_DIR}|${BUILT_VST3}|vstpreset" "${VST2_DIR}|${BUILT_VST2}|fxp")
  string(REPLACE "|" ";" pair "${pair}")
  list(GET pair 0 dir)
  list(GET pair 1 built)
  list(GET pair 2 extension)
  file(GLOB installed RELATIVE ${STAGE_DIR}${dir} ${STAGE_DIR}${dir}/*)
  list(LENGTH installed count)
  if(NOT count EQUAL 8)
    message(FATAL_ERROR "${count} files in ${STAGE_DIR}${dir}, expected the 8 presets")
  endif()
  foreach(name "Default" "Light" "Medium" "Heavy" "Parallel Soften" "Drum Bus Tame"
          "Snare Smooth" "Acoustic Pick Soften")
    set(file "${name}.${extension}")
    if(NOT EXISTS "${STAGE_DIR}${dir}/${file}")
      message(FATAL_ERROR "missing: ${STAGE_DIR}${dir}/${file}")
    endif()
    file(READ "${STAGE_DIR}${dir}/${file}" a HEX)
    file(READ "${built}/${file}" b HEX)
    if(NOT a STREQUAL b)
      message(FATAL_ERROR "installed ${file} differs from the built one")
    endif()
  endforeach()
endforeach()
file(REMOVE_RECURSE ${STAGE_DIR})
