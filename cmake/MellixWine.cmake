# Cross builds for Windows run their programs (the tests) under Wine through
# a wrapper script generated into the build folder.
if(NOT CMAKE_CROSSCOMPILING OR NOT WIN32 OR DEFINED CMAKE_CROSSCOMPILING_EMULATOR)
  return()
endif()
if(CMAKE_SIZEOF_VOID_P EQUAL 4)
  set(MELLIX_WINEARCH win32)
  find_program(MELLIX_WINE_LOADER NAMES wine PATHS /usr/lib/wine NO_DEFAULT_PATH)
else()
  set(MELLIX_WINEARCH win64)
  find_program(MELLIX_WINE_LOADER NAMES wine64 PATHS /usr/lib/wine NO_DEFAULT_PATH)
endif()
find_program(MELLIX_WINESERVER NAMES wineserver PATHS /usr/lib/wine NO_DEFAULT_PATH)
if(NOT MELLIX_WINE_LOADER OR NOT MELLIX_WINESERVER)
  message(WARNING "Wine not found (packages wine, wine64, wine32:i386): tests cannot run")
  return()
endif()
set(MELLIX_WINEPREFIX ${CMAKE_BINARY_DIR}/wine/prefix)
configure_file(${CMAKE_CURRENT_LIST_DIR}/wine_emulator.sh.in ${CMAKE_BINARY_DIR}/wine/run.sh
               @ONLY FILE_PERMISSIONS OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ
                                      GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${CMAKE_BINARY_DIR}/wine/run.sh)
