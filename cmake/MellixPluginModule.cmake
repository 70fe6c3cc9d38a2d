# The one way a plug-in module is made, whatever its format.
#
# A format first says what its modules are made of:
#   mellix_plugin_format(<format> ADAPTER <library> [ENTRY <object library>]
#                        EXPORTS_MAP <file> [EXPORTS_DEF <file>] OUTPUT_DIR <dir>
#                        [OUTPUT_NAME <name>] [SUFFIX <suffix>] [LINK_OPTIONS <option>...])
# and then each module, the shipped one and the tests' variants, is
#   mellix_add_plugin_module(<target> FORMAT <format> [OUTPUT_NAME <name>]
#                            [OUTPUT_DIR <dir>] [EXPORTS_MAP <file>] [EXPORTS_DEF <file>]
#                            [SOURCES <file>...])
# the entry objects plus the adapter (plus SOURCES), exporting only what the
# export lists name: a version script on ELF, a .def on Windows.
set(mellix_plugin_format_settings ADAPTER ENTRY EXPORTS_MAP EXPORTS_DEF OUTPUT_DIR OUTPUT_NAME
    SUFFIX)

function(mellix_plugin_format format)
  cmake_parse_arguments(ARG "" "${mellix_plugin_format_settings}" "LINK_OPTIONS" ${ARGN})
  foreach(setting IN LISTS mellix_plugin_format_settings ITEMS LINK_OPTIONS)
    set_property(GLOBAL PROPERTY MELLIX_MODULE_${format}_${setting} "${ARG_${setting}}")
  endforeach()
endfunction()

# mellix_module_link_rules(<target> <exports.map> [<exports.def>])
# What a loadable plug-in module exports, and how it binds its imports.
function(mellix_module_link_rules target exports_map)
  if(WIN32)
    if(ARGC GREATER 2 AND ARGV2)
      # A stray stdcall declaration of an entry point must fail the link
      # rather than be matched silently to its decorated name.
      target_sources(${target} PRIVATE ${ARGV2})
      target_link_options(${target} PRIVATE -Wl,--disable-stdcall-fixup)
    endif()
  else()
    # -z now binds sin and the rest when the host loads the module, so the
    # first processing call never goes through the dynamic loader.
    target_link_options(${target} PRIVATE -Wl,--version-script=${exports_map} -Wl,-z,defs
                        -Wl,-z,now)
    set_target_properties(${target} PROPERTIES LINK_DEPENDS ${exports_map})
  endif()
endfunction()

function(mellix_add_plugin_module target)
  cmake_parse_arguments(ARG "" "FORMAT;OUTPUT_NAME;OUTPUT_DIR;EXPORTS_MAP;EXPORTS_DEF"
                        "SOURCES" ${ARGN})
  foreach(setting IN LISTS mellix_plugin_format_settings ITEMS LINK_OPTIONS)
    get_property(format_${setting} GLOBAL PROPERTY MELLIX_MODULE_${ARG_FORMAT}_${setting})
    if(NOT DEFINED ARG_${setting} OR "${ARG_${setting}}" STREQUAL "")
      set(ARG_${setting} "${format_${setting}}")
    endif()
  endforeach()
  if(NOT ARG_ADAPTER)
    message(FATAL_ERROR "mellix_add_plugin_module(${target}): no format '${ARG_FORMAT}'")
  endif()
  add_library(${target} MODULE ${ARG_SOURCES})
  target_link_libraries(${target} PRIVATE ${ARG_ENTRY} ${ARG_ADAPTER})
  mellix_warnings(${target})
  set_target_properties(${target} PROPERTIES PREFIX "" LIBRARY_OUTPUT_DIRECTORY ${ARG_OUTPUT_DIR})
  if(ARG_OUTPUT_NAME)
    set_target_properties(${target} PROPERTIES OUTPUT_NAME ${ARG_OUTPUT_NAME})
  endif()
  if(ARG_SUFFIX)
    set_target_properties(${target} PROPERTIES SUFFIX ${ARG_SUFFIX})
  endif()
  if(ARG_LINK_OPTIONS)
    target_link_options(${target} PRIVATE ${ARG_LINK_OPTIONS})
  endif()
  mellix_module_link_rules(${target} ${ARG_EXPORTS_MAP} ${ARG_EXPORTS_DEF})
endfunction()
