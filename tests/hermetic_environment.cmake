# What every test runs with, so that it sees the build tree and the Debian
# packages it depends on, not what else the machine has installed: a HOME of
# its own (no ~/.lv2, ~/.vst3, ~/.clap, no user settings of the tools), and
# an LV2_PATH of our bundle beside the LV2 vocabulary bundles that lv2-dev
# installs (lilv needs the vocabulary to name a plug-in's class; the folder
# that holds it also holds other vendors' plug-ins and may hold a second
# Mellix, so those bundles are linked into a folder of the build's own).
find_path(MELLIX_LV2_SCHEMA_DIR core.lv2/lv2core.ttl
  PATHS /usr/lib/lv2 /usr/lib/${CMAKE_LIBRARY_ARCHITECTURE}/lv2 /usr/local/lib/lv2
  NO_DEFAULT_PATH)
set(mellix_lv2_vocabulary_bundles
  atom buf-size core data-access dynmanifest event instance-access log midi morph options
  parameters patch port-groups port-props presets resize-port schemas state time ui units
  uri-map urid worker)
set(MELLIX_LV2_VOCABULARY_DIR ${CMAKE_BINARY_DIR}/lv2-vocabulary CACHE INTERNAL "")
file(REMOVE_RECURSE ${MELLIX_LV2_VOCABULARY_DIR})
file(MAKE_DIRECTORY ${MELLIX_LV2_VOCABULARY_DIR})
if(MELLIX_LV2_SCHEMA_DIR)
  foreach(name IN LISTS mellix_lv2_vocabulary_bundles)
    if(EXISTS ${MELLIX_LV2_SCHEMA_DIR}/${name}.lv2)
      file(CREATE_LINK ${MELLIX_LV2_SCHEMA_DIR}/${name}.lv2 ${MELLIX_LV2_VOCABULARY_DIR}/${name}.lv2
           SYMBOLIC)
    endif()
  endforeach()
endif()

set(MELLIX_TEST_HOME ${CMAKE_BINARY_DIR}/test-home CACHE INTERNAL "")
file(MAKE_DIRECTORY ${MELLIX_TEST_HOME})
# Test properties, one value each: CTest of CMake 3.25 takes no list here
# through gtest_discover_tests.
set(MELLIX_TEST_ENVIRONMENT
  ENVIRONMENT "HOME=${MELLIX_TEST_HOME}"
  ENVIRONMENT_MODIFICATION "LV2_PATH=set:${CMAKE_BINARY_DIR}/lv2:${MELLIX_LV2_VOCABULARY_DIR}"
  CACHE INTERNAL "")

# Gives every test added so far in the calling directory that environment
# (the GoogleTest cases get it through mellix_add_gtest).
function(mellix_hermetic_tests)
  get_property(tests DIRECTORY PROPERTY TESTS)
  if(tests)
    set_tests_properties(${tests} PROPERTIES ${MELLIX_TEST_ENVIRONMENT})
  endif()
endfunction()
