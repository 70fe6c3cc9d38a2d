# Whether the Python module can be built: Debian's own python3 (never one
# that PATH names first, such as a pyenv shim) with its headers, and
# pybind11. Sets MELLIX_PYTHON_FOUND; the option MELLIX_BUILD_PYTHON
# defaults to it. Not for cross builds or Windows: the module is for the
# build machine's Python.
set(MELLIX_PYTHON_FOUND OFF)
if(NOT WIN32 AND NOT CMAKE_CROSSCOMPILING)
  if(NOT DEFINED Python3_EXECUTABLE AND EXISTS /usr/bin/python3)
    set(Python3_EXECUTABLE /usr/bin/python3 CACHE FILEPATH "The Python the module is built for")
  endif()
  find_package(Python3 COMPONENTS Interpreter Development.Module QUIET)
  if(Python3_FOUND)
    find_package(pybind11 CONFIG QUIET)
    if(pybind11_FOUND)
      set(MELLIX_PYTHON_FOUND ON)
    endif()
  endif()
endif()

# The module's folder under the install prefix: Debian's layout for every
# Python 3 version (what dh_python3 expects under /usr).
set(MELLIX_INSTALL_PYTHON_DIR lib/python3/dist-packages
    CACHE PATH "Where to install the Python package mellix, under the prefix")

# Fails the configure when the module is wanted and cannot be built.
function(mellix_require_python)
  if(NOT MELLIX_PYTHON_FOUND)
    message(FATAL_ERROR "MELLIX_BUILD_PYTHON needs Debian's python3 with python3-dev "
                        "(Python3_EXECUTABLE: ${Python3_EXECUTABLE}) and pybind11-dev "
                        "(scripts/setup-debian.sh installs them), or -DMELLIX_BUILD_PYTHON=OFF")
  endif()
endfunction()
