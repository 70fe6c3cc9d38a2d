# The project version is the one version source: the Debian changelog's top
# entry and CHANGELOG.md's latest release must carry it (the archives and
# mellix-render --version take it directly).
# Arguments: SOURCE_DIR, VERSION.
file(STRINGS ${SOURCE_DIR}/debian/changelog debian_top LIMIT_COUNT 1)
if(NOT debian_top MATCHES "^mellix \\(${VERSION}(-[^)]*)?\\) ")
  message(FATAL_ERROR "debian/changelog starts '${debian_top}', not version ${VERSION}")
endif()
file(STRINGS ${SOURCE_DIR}/CHANGELOG.md releases REGEX "^## \\[[0-9]")
list(GET releases 0 latest)
if(NOT latest MATCHES "^## \\[${VERSION}\\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$")
  message(FATAL_ERROR "CHANGELOG.md's latest release is '${latest}', not ${VERSION}")
endif()
message(STATUS "version ${VERSION} in debian/changelog and CHANGELOG.md")
