# mellix_add_alloc_hooks_module(<target> <module> ENTRIES <symbol>...)
# Builds the plug-in module <module> again with the allocation hooks
# (support/alloc_hooks.cpp, which replaces operator new and delete): the same
# sources, include directories and libraries (its entry and adapter among them), exporting the format's entry
# points and the hooks' symbol, into <build>/test-modules. An entry written
# `alias=symbol` exports symbol under a second name too. A format adds its
# test module with one line, for example
#   mellix_add_alloc_hooks_module(mellix_clap_allochooks mellix_clap ENTRIES clap_entry)
# and its test hands $<TARGET_FILE:mellix_clap_allochooks> to the fixture
# AllocHooksTest<its loader> (support/alloc_hooks_test.h), as
# host_allocation_test.cpp and lv2_allocation_test.cpp do.
set(MELLIX_ALLOC_HOOKS_SOURCE ${CMAKE_CURRENT_LIST_DIR}/support/alloc_hooks.cpp)

function(mellix_add_alloc_hooks_module target module)
  cmake_parse_arguments(ARG "" "" "ENTRIES" ${ARGN})
  get_target_property(module_dir ${module} SOURCE_DIR)
  get_target_property(module_sources ${module} SOURCES)
  if(NOT module_sources)
    set(module_sources "") # the entry and the adapter come as libraries
  endif()
  get_target_property(module_links ${module} LINK_LIBRARIES)
  set(sources "")
  foreach(source IN LISTS module_sources)
    cmake_path(ABSOLUTE_PATH source BASE_DIRECTORY ${module_dir})
    list(APPEND sources ${source})
  endforeach()
  list(FILTER sources EXCLUDE REGEX "\\.def$") # the module's own export list

  set(map "{\n  global:")
  set(def "EXPORTS\n")
  foreach(entry IN LISTS ARG_ENTRIES ITEMS mellixAllocHooks)
    string(REPLACE "=" ";" names ${entry})
    list(GET names 0 name)
    string(APPEND map " ${name};")
    string(REPLACE "=" " = " line ${entry})
    string(APPEND def "    ${line}\n")
  endforeach()
  string(APPEND map "\n  local: *;\n};\n")
  set(exports ${CMAKE_CURRENT_BINARY_DIR}/${target})
  file(CONFIGURE OUTPUT ${exports}/exports.map CONTENT "${map}" @ONLY)
  file(CONFIGURE OUTPUT ${exports}/exports.def CONTENT "${def}" @ONLY)

  add_library(${target} MODULE ${sources} ${MELLIX_ALLOC_HOOKS_SOURCE})
  target_include_directories(${target} PRIVATE ${CMAKE_CURRENT_FUNCTION_LIST_DIR}
                             $<TARGET_PROPERTY:${module},INCLUDE_DIRECTORIES>)
  target_compile_definitions(${target} PRIVATE $<TARGET_PROPERTY:${module},COMPILE_DEFINITIONS>)
  # Named, not through a generator expression: an object library gives its
  # objects only to a target that links it by name.
  target_link_libraries(${target} PRIVATE ${module_links})
  mellix_warnings(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY
                                                       ${CMAKE_BINARY_DIR}/test-modules)
  mellix_module_link_rules(${target} ${exports}/exports.map ${exports}/exports.def)
endfunction()
