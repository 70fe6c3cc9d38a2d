# mellix_install_dir(<variable> <home folder> <prefix folder> <description>)
# Where `cmake --install` puts a plug-in: the user's own plug-in folder
# (~/<home folder>) unless a prefix was given, then <prefix>/<prefix folder>.
# The cache variable <variable> overrides both.
function(mellix_install_dir variable home_folder prefix_folder description)
  if(CMAKE_INSTALL_PREFIX_INITIALIZED_TO_DEFAULT AND DEFINED ENV{HOME})
    set(default_dir "$ENV{HOME}/${home_folder}")
  else()
    set(default_dir "${CMAKE_INSTALL_PREFIX}/${prefix_folder}")
  endif()
  set(${variable} "${default_dir}" CACHE PATH "${description}")
endfunction()
