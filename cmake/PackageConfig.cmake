# Read by cpack for each package it makes (CPACK_PROJECT_CONFIG_FILE, set in
# cmake/Packaging.cmake): the Debian package's fields that debian/control
# holds, taken from there, and its dependencies.
if(NOT CPACK_GENERATOR STREQUAL "DEB")
  return()
endif()

# Compressed as dpkg-deb compresses, and stripped as dh_strip strips.
set(CPACK_DEBIAN_COMPRESSION_TYPE xz)
set(CPACK_PRE_BUILD_SCRIPTS ${CPACK_VINDLE_SOURCE_DIR}/cmake/PackageStrip.cmake)

# The binary package's stanza of debian/control: "Description:" with the
# summary, then the description's lines, each starting with one space.
file(READ ${CPACK_VINDLE_SOURCE_DIR}/debian/control control)
if(NOT control MATCHES "\nDescription: ([^\n]*)\n((( [^\n]*)(\n|$))+)")
  message(FATAL_ERROR "debian/control has no Description field")
endif()
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "${CMAKE_MATCH_1}")
string(REGEX REPLACE "(^|\n) " "\\1" description "${CMAKE_MATCH_2}")
string(REGEX REPLACE "\n$" "" CPACK_PACKAGE_DESCRIPTION "${description}")
foreach(field Section Priority)
  if(NOT control MATCHES "\n${field}: ([^\n]*)")
    message(FATAL_ERROR "debian/control has no ${field} field")
  endif()
  string(TOUPPER ${field} upper)
  set(CPACK_DEBIAN_PACKAGE_${upper} "${CMAKE_MATCH_1}")
endforeach()

# dpkg-shlibdeps (from dpkg-dev, with file) derives the dependencies from the
# binary's libraries, with the versions that debian/shlibs.local sets;
# without them, the packages of the libraries that vindle links.
find_program(VINDLE_DPKG_SHLIBDEPS dpkg-shlibdeps)
find_program(VINDLE_FILE file)
if(VINDLE_DPKG_SHLIBDEPS AND VINDLE_FILE)
  set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
  set(CPACK_VINDLE_SHLIBS_LOCAL ${CPACK_VINDLE_SOURCE_DIR}/debian/shlibs.local)
  list(APPEND CPACK_PRE_BUILD_SCRIPTS ${CPACK_VINDLE_SOURCE_DIR}/cmake/PackageShlibs.cmake)
else()
  set(CPACK_DEBIAN_PACKAGE_DEPENDS
    "libc6, libstdc++6, libgcc-s1, libbsd0, libncursesw6, libtinfo6")
endif()
