# A forbidden probe of a header that exists nowhere must stop the configure
# with a clear message, whatever the compiler would have said.
# Arguments: WORK_DIR, SOURCE_ROOT, PROBE_MODULE, GENERATOR.
file(REMOVE_RECURSE ${WORK_DIR})
file(MAKE_DIRECTORY ${WORK_DIR}/source)
file(WRITE ${WORK_DIR}/source/CMakeLists.txt
  "cmake_minimum_required(VERSION 3.23)\n"
  "project(layer_probe_self_check LANGUAGES NONE)\n"
  "set(MELLIX_LAYER_PROBE_ROOT \"${SOURCE_ROOT}\")\n"
  "include(\"${PROBE_MODULE}\")\n"
  "mellix_layer_probe(DspSeesNoModel FORBIDDEN \"model/paramters.h\" mellix_dsp)\n")
execute_process(COMMAND ${CMAKE_COMMAND} -G ${GENERATOR} -S ${WORK_DIR}/source
                        -B ${WORK_DIR}/build
                RESULT_VARIABLE status OUTPUT_VARIABLE output ERROR_VARIABLE output)
string(REGEX REPLACE "[ \n]+" " " flat "${output}")
set(expected "Layer probe DspSeesNoModel: the forbidden header model/paramters.h is nowhere in the tree")
string(FIND "${flat}" "${expected}" found)
if(status EQUAL 0 OR found EQUAL -1)
  message(FATAL_ERROR "a probe of a missing header was not refused (exit ${status}):\n${output}")
endif()
message(STATUS "refused: ${expected}")
file(REMOVE_RECURSE ${WORK_DIR})
