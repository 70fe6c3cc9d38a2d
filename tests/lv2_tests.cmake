# The LV2 bundle's tests: the module driven directly against the VST 2.4
# module, and the bundle run through Debian's LV2 tools.
find_package(PkgConfig REQUIRED)
pkg_check_modules(SNDFILE REQUIRED IMPORTED_TARGET sndfile)

add_library(mellix_lv2_test_support STATIC support/lv2_module_paths.cpp support/stereo_render.cpp)
target_compile_definitions(mellix_lv2_test_support PRIVATE
  MELLIX_LV2_BUNDLE_PATH="${MELLIX_LV2_BUNDLE_DIR}/"
  MELLIX_LV2_MODULE_PATH="$<TARGET_FILE:mellix_lv2_module>")
target_link_libraries(mellix_lv2_test_support PUBLIC mellix_test_support mellix_hosting_lv2
                                                     mellix_lv2_ports)
add_dependencies(mellix_lv2_test_support mellix_lv2_module)
mellix_warnings(mellix_lv2_test_support)

mellix_add_gtest(mellix_lv2_glue_tests
  SOURCES lv2_glue_test.cpp
  LIBS mellix_lv2_test_support)

# The tools are looked up here; a test whose tool is missing skips, or fails
# with MELLIX_REQUIRE_HOST_TOOLS.
find_program(MELLIX_SORD_VALIDATE sord_validate)
find_program(MELLIX_LV2INFO lv2info)
find_program(MELLIX_LV2APPLY lv2apply)
find_program(MELLIX_LV2_VALIDATE lv2_validate)
find_program(MELLIX_GST_INSPECT gst-inspect-1.0)
find_program(MELLIX_GST_LAUNCH gst-launch-1.0)

set(sanitizer_preload "${MELLIX_SANITIZER_PRELOAD}")

# lv2apply is the build machine's own: in a cross build (ARM) it cannot load
# the target's module (sord_validate and lv2info read only the bundle's data).
set(lv2_tools_exclude)
if(CMAKE_CROSSCOMPILING)
  set(lv2_tools_exclude EXCLUDE "*Lv2Apply*")
endif()
mellix_add_gtest(mellix_lv2_tools_tests
  SOURCES lv2_tools_test.cpp
  LIBS mellix_lv2_test_support PkgConfig::SNDFILE
  ${lv2_tools_exclude})
target_compile_definitions(mellix_lv2_tools_tests PRIVATE
  MELLIX_REQUIRE_HOST_TOOLS=${mellix_required}
  MELLIX_SORD_VALIDATE="${MELLIX_SORD_VALIDATE}"
  MELLIX_LV2INFO="${MELLIX_LV2INFO}"
  MELLIX_LV2APPLY="${MELLIX_LV2APPLY}"
  MELLIX_LV2_VOCABULARY_DIR="${MELLIX_LV2_VOCABULARY_DIR}"
  MELLIX_LV2_SEARCH_DIR="${CMAKE_BINARY_DIR}/lv2"
  MELLIX_SANITIZER_PRELOAD="${sanitizer_preload}")

add_test(NAME Lv2Install.BundleLandsInTheLv2Directory
  COMMAND ${CMAKE_COMMAND} -DBUILD_DIR=${CMAKE_BINARY_DIR}
          -DSTAGE_DIR=${CMAKE_CURRENT_BINARY_DIR}/lv2_install_stage
          -DLV2_DIR=${MELLIX_INSTALL_LV2_DIR_FULL} -DLV2INFO=${MELLIX_LV2INFO}
          -DGOLDEN_TTL=${PROJECT_SOURCE_DIR}/tests/golden/mellix.ttl
          -DGOLDEN_DIR=${PROJECT_SOURCE_DIR}/tests/golden/lv2 -DTABLE=${MELLIX_PRESET_TABLE}
          -DLV2_VALIDATE=${MELLIX_LV2_VALIDATE}
          -DREQUIRE_TOOLS=${mellix_required}
          -P ${CMAKE_CURRENT_SOURCE_DIR}/lv2_install_check.cmake)

# GStreamer's lv2 element wraps the bundle as a stereo filter (its port
# groups) and renders the renderer's bytes; skipped without GStreamer.
add_test(NAME Lv2GStreamer.ListsTheElementAndRendersTheSameBytes
  COMMAND sh ${CMAKE_CURRENT_SOURCE_DIR}/gstreamer_check.sh
          "${MELLIX_GST_INSPECT}" "${MELLIX_GST_LAUNCH}" $<TARGET_FILE:mellix-render>
          ${MELLIX_LV2_BUNDLE_DIR} ${CMAKE_CURRENT_BINARY_DIR}/gstreamer_check ${mellix_required}
          "${sanitizer_preload}")
set_tests_properties(Lv2GStreamer.ListsTheElementAndRendersTheSameBytes PROPERTIES
  SKIP_RETURN_CODE 77)

# The module again with allocation counting and fault injection, and the
# allocation tests over its entry points.
mellix_add_alloc_hooks_module(mellix_lv2_allochooks mellix_lv2_module ENTRIES lv2_descriptor)

mellix_add_gtest(mellix_lv2_allocation_tests
  SOURCES lv2_allocation_test.cpp
  LIBS mellix_lv2_test_support)
target_compile_definitions(mellix_lv2_allocation_tests PRIVATE
  MELLIX_LV2_ALLOCHOOKS_PATH="$<TARGET_FILE:mellix_lv2_allochooks>")
add_dependencies(mellix_lv2_allocation_tests mellix_lv2_allochooks)
