# mellix_install_dir(<variable> <home folder> <prefix folder> <description>)
# Where `cmake --install` puts a plug-in: the user's own plug-in folder
# (~/<home folder>) unless a prefix was given, then <prefix>/<prefix folder>.
# The cache variable <variable> overrides both.
#
# Whether a prefix was given is known only at a build tree's first configure,
# so it is kept: a plug-in format added later to the tree installs beside the
# others rather than under the default prefix.
if(NOT DEFINED MELLIX_INSTALL_TO_HOME)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
    set(home ON)
  else()
    set(home OFF)
  endif()
  set(MELLIX_INSTALL_TO_HOME ${home} CACHE INTERNAL "install into the user's plug-in folders")
endif()

function(mellix_install_dir variable home_folder prefix_folder description)
  if(MELLIX_INSTALL_TO_HOME)
    set(default_dir "$ENV{HOME}/${home_folder}")
  else()
    set(default_dir "${CMAKE_INSTALL_PREFIX}/${prefix_folder}")
  endif()
  set(${variable} "${default_dir}" CACHE PATH "${description}")
endfunction()
