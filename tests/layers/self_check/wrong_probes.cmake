# The probe checker's own test: probes that are wrong on purpose must be
# reported as wrong, each for its reason, and a right one must pass.
# Arguments: BUILD_DIR, CHECKER.
#
# Each case: target|verdict|header|what the checker must say ("holds" for a
# probe it must pass).
set(cases
  # The control: a wall that holds.
  "layer_probe_DspSeesNoModel|FORBIDDEN|model/parameters.h|holds"
  # The name the test expects differs from the header compiled, as a slip
  # in either would: "not found" for another name proves nothing.
  "layer_probe_DspSeesNoModel|FORBIDDEN|model/parameter.h|fails, but not for model/parameter.h not found"
  "layer_probe_DspSeesNoModel|FORBIDDEN|parameters.h|fails, but not for parameters.h not found"
  # No such target: the build fails before any compiler runs.
  "layer_probe_NoSuchProbe|FORBIDDEN|model/parameters.h|fails, but not for model/parameters.h not found"
  # The probe does not compile for another reason as well.
  "layer_probe_SelfCheckBroken|FORBIDDEN|model/parameters.h|fails for model/parameters.h not found, and for other errors too"
  # The header is missing further down, not at the probe.
  "layer_probe_SelfCheckNested|FORBIDDEN|model/parameters.h|fails for model/parameters.h not found, but further down"
  # The verdicts the wrong way round.
  "layer_probe_ModelSeesModel|FORBIDDEN|model/processor.h|builds, so the layer sees model/processor.h"
  "layer_probe_DspSeesNoModel|ALLOWED|model/parameters.h|should build but does not")

set(failures 0)
foreach(case IN LISTS cases)
  string(REPLACE "|" ";" fields "${case}")
  list(GET fields 0 target)
  list(GET fields 1 verdict)
  list(GET fields 2 header)
  list(GET fields 3 expected)
  execute_process(COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${BUILD_DIR} -DTARGET=${target}
                          -DVERDICT=${verdict} -DHEADER=${header} -P ${CHECKER}
                  RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
  # CMake wraps its error messages: compare with the spaces folded.
  string(REGEX REPLACE "[ \n]+" " " said "${output}")
  set(right FALSE)
  if(expected STREQUAL "holds")
    string(FIND "${said}" "${target} fails as it should" found)
    if(status EQUAL 0 AND NOT found EQUAL -1)
      set(right TRUE)
    endif()
  else()
    string(FIND "${said}" "wrong probe: ${target} ${expected}" found)
    if(NOT status EQUAL 0 AND NOT found EQUAL -1)
      set(right TRUE)
    endif()
  endif()
  if(right)
    message(STATUS "${target} ${verdict} ${header}: judged as expected")
  else()
    message(SEND_ERROR "${target} ${verdict} ${header}: expected '${expected}', "
                       "the checker exited ${status}:\n${output}")
    math(EXPR failures "${failures} + 1")
  endif()
endforeach()
if(failures GREATER 0)
  message(FATAL_ERROR "${failures} wrong probe(s) misjudged")
endif()
