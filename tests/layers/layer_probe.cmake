# Layer probes. Every probe compiles one header with one layer's usage
# requirements; its test builds it through check_probe.cmake, which passes an
# ALLOWED probe only when it builds and a FORBIDDEN one only when the sole
# error is the compiler's "not found" for that very header in the probe's own
# include: a probe that fails for any other reason (a typing slip, a missing
# target, a header that breaks further down) is reported as wrong, not
# counted as a wall that holds.
#
# A forbidden header must exist in the tree, or the probe would only prove
# that the compiler cannot find a file nobody wrote: that is checked here,
# at configure time. A layer's headers live under <dir>/include/<header>,
# where <dir> is a leading part of the header's own folder
# (model/include/model/..., formats/vst2/include/formats/vst2/...).
#
# mellix_layer_probe(<name> <ALLOWED|FORBIDDEN> <header> <libraries...>)
#
# MELLIX_LAYER_PROBE_ROOT is the tree searched for forbidden headers
# (PROJECT_SOURCE_DIR unless set).

set(mellix_layer_probe_dir ${CMAKE_CURRENT_LIST_DIR})

# Where a layer would keep <header>: one candidate path per leading part of
# its folder.
function(mellix_layer_probe_candidates header out)
  get_filename_component(folder "${header}" DIRECTORY)
  string(REPLACE "/" ";" parts "${folder}")
  set(prefix "")
  set(candidates "")
  foreach(part IN LISTS parts)
    if(prefix STREQUAL "")
      set(prefix "${part}")
    else()
      set(prefix "${prefix}/${part}")
    endif()
    list(APPEND candidates "${prefix}/include/${header}")
  endforeach()
  set(${out} "${candidates}" PARENT_SCOPE)
endfunction()

function(mellix_layer_probe_require_header name header)
  if(DEFINED MELLIX_LAYER_PROBE_ROOT)
    set(root "${MELLIX_LAYER_PROBE_ROOT}")
  else()
    set(root "${PROJECT_SOURCE_DIR}")
  endif()
  mellix_layer_probe_candidates("${header}" candidates)
  foreach(candidate IN LISTS candidates)
    if(EXISTS "${root}/${candidate}")
      return()
    endif()
  endforeach()
  list(JOIN candidates ", " looked)
  message(FATAL_ERROR "Layer probe ${name}: the forbidden header ${header} is nowhere in the "
                      "tree (looked for ${looked} under ${root}); a probe of a missing header "
                      "proves nothing")
endfunction()

# The probe's object library alone, from <source> (probe.cpp or a stand-in).
function(mellix_layer_probe_target name source header)
  add_library(layer_probe_${name} OBJECT EXCLUDE_FROM_ALL ${source})
  target_link_libraries(layer_probe_${name} PRIVATE ${ARGN})
  target_compile_definitions(layer_probe_${name} PRIVATE MELLIX_PROBE_HEADER="${header}")
endfunction()

function(mellix_layer_probe name verdict header)
  if(NOT verdict MATCHES "^(ALLOWED|FORBIDDEN)$")
    message(FATAL_ERROR "Layer probe ${name}: verdict '${verdict}' is neither ALLOWED nor FORBIDDEN")
  endif()
  if(verdict STREQUAL "FORBIDDEN")
    mellix_layer_probe_require_header(${name} "${header}")
  endif()
  mellix_layer_probe_target(${name} ${mellix_layer_probe_dir}/probe.cpp "${header}" ${ARGN})
  add_test(NAME Layers.${name}
           COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR} -DTARGET=layer_probe_${name}
                   -DVERDICT=${verdict} -DHEADER=${header}
                   -P ${mellix_layer_probe_dir}/check_probe.cmake)
  # One build at a time in the build tree.
  set_tests_properties(Layers.${name} PROPERTIES RESOURCE_LOCK build_tree)
endfunction()
