# The CLAP module's tests: our host (hosting/clap) loads the built
# .clap, the VST 2.4 module is the reference; the allocation trap, and the
# module checked with tools from outside the project.
mellix_add_gtest(mellix_clap_host_tests
  SOURCES clap_entry_test.cpp clap_process_test.cpp clap_params_test.cpp clap_state_test.cpp
          clap_lifecycle_test.cpp
  LIBS mellix_test_support mellix_model mellix_abi_bytes)

# The CLAP module again, with allocation counting and fault injection.
mellix_add_plugin_module(mellix_clap_allochooks FORMAT clap
  SOURCES ${CMAKE_CURRENT_SOURCE_DIR}/support/alloc_hooks.cpp
  EXPORTS_MAP ${CMAKE_CURRENT_SOURCE_DIR}/support/clap_alloc_hooks.map
  EXPORTS_DEF ${CMAKE_CURRENT_SOURCE_DIR}/support/clap_alloc_hooks.def
  OUTPUT_DIR ${CMAKE_BINARY_DIR}/test-modules)
target_include_directories(mellix_clap_allochooks PRIVATE ${CMAKE_CURRENT_SOURCE_DIR})

mellix_add_gtest(mellix_clap_allocation_tests
  SOURCES clap_allocation_test.cpp
  LIBS mellix_test_support)
target_compile_definitions(mellix_clap_allocation_tests PRIVATE
  MELLIX_CLAP_ALLOCHOOKS_PATH="$<TARGET_FILE:mellix_clap_allochooks>")
add_dependencies(mellix_clap_allocation_tests mellix_clap_allochooks)

if(NOT WIN32)
  add_test(NAME clap_module_exports_only_clap_entry
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host_tools/clap_exports_test.sh
                   $<TARGET_FILE:mellix_clap_module>)
endif()
# Qtractor is the build machine's own: in a cross build (ARM) its scanner
# cannot load the target's module.
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  add_test(NAME qtractor_scanner_finds_mellix_clap
           COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host_tools/qtractor_clap_scan_test.sh
                   $<TARGET_FILE:mellix_clap_module> ${mellix_required})
  set_tests_properties(qtractor_scanner_finds_mellix_clap PROPERTIES SKIP_RETURN_CODE 77
                                                                     TIMEOUT 90)
  # The installed copy, from a staging root (DESTDIR), as a user's host finds it.
  add_test(NAME ClapInstall.ModuleLandsInTheClapDirectoryAndScans
    COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/host_tools/clap_install_test.sh ${CMAKE_BINARY_DIR}
            ${CMAKE_CURRENT_BINARY_DIR}/clap_install_stage ${MELLIX_INSTALL_CLAP_DIR_FULL}
            ${mellix_required})
  set_tests_properties(ClapInstall.ModuleLandsInTheClapDirectoryAndScans PROPERTIES
                       SKIP_RETURN_CODE 77 TIMEOUT 120)
endif()

# The adapter linked into the test program, so that ThreadSanitizer (the
# tsan preset) sees into it while the main-thread calls race the processing.
mellix_add_gtest(mellix_clap_concurrency_tests
  SOURCES clap_concurrency_test.cpp
  LIBS mellix_test_hosts mellix_clap_entry mellix_clap mellix_dsp)
