# Install folders. By default every folder is relative to the install prefix,
# so both `cmake --install <build> --prefix P` and DESTDIR are honoured at
# install time. GNUInstallDirs gives bin, share/man, share/doc/mellix and the
# rest; the plug-in folders are <prefix>/lib/<format> (MELLIX_PLUGIN_LIBDIR),
# not the multiarch libdir, because that is where hosts look and where
# Debian's audio plug-in packages put them (/usr/lib/lv2, /usr/lib/vst, ...).
#
# MELLIX_USER_INSTALL=ON installs the plug-ins into the user's own folders
# instead (~/.vst, ~/.vst3, ~/.lv2, ~/.clap: absolute, so --prefix does not
# move them); scripts/demo.sh uses it.
include(GNUInstallDirs)
option(MELLIX_USER_INSTALL "Install the plug-ins into ~/.vst, ~/.vst3, ~/.lv2 and ~/.clap" OFF)
# A tree configured before these rules holds absolute folders chosen at its
# first configure: drop them once, so the rules below decide. Turning
# MELLIX_USER_INSTALL on or off chooses the folders afresh too.
if(DEFINED MELLIX_INSTALL_TO_HOME OR
   (DEFINED MELLIX_USER_INSTALL_APPLIED AND
    NOT MELLIX_USER_INSTALL_APPLIED STREQUAL "${MELLIX_USER_INSTALL}"))
  foreach(old MELLIX_INSTALL_TO_HOME MELLIX_INSTALL_VST_DIR MELLIX_INSTALL_VST3_DIR
              MELLIX_INSTALL_LV2_DIR MELLIX_INSTALL_CLAP_DIR MELLIX_INSTALL_VST3_PRESET_DIR
              MELLIX_INSTALL_VST2_PRESET_DIR)
    unset(${old} CACHE)
  endforeach()
endif()
set(MELLIX_USER_INSTALL_APPLIED "${MELLIX_USER_INSTALL}" CACHE INTERNAL "")
set(MELLIX_PLUGIN_LIBDIR lib CACHE STRING
    "Folder under the prefix that holds vst/, vst3/, lv2/ and clap/ (not multiarch)")

# mellix_install_dir(<variable> <home folder> <prefix folder> <description>)
# Sets the cache variable <variable> (relative to the prefix, or absolute for a
# user install) and <variable>_FULL, its absolute form for the configure-time
# prefix (what the install checks look for under DESTDIR).
function(mellix_install_dir variable home_folder prefix_folder description)
  if(MELLIX_USER_INSTALL)
    if(NOT DEFINED ENV{HOME})
      message(FATAL_ERROR "MELLIX_USER_INSTALL needs HOME")
    endif()
    set(default_dir "$ENV{HOME}/${home_folder}")
  else()
    set(default_dir "${prefix_folder}")
  endif()
  set(${variable} "${default_dir}" CACHE STRING "${description}")
  if(IS_ABSOLUTE "${${variable}}")
    set(${variable}_FULL "${${variable}}" CACHE INTERNAL "")
  else()
    set(${variable}_FULL "${CMAKE_INSTALL_PREFIX}/${${variable}}" CACHE INTERNAL "")
  endif()
endfunction()
