# The Debian package: `cpack -G DEB` in the build directory writes
# vindle_VERSION_ARCH.deb with what `cmake --install` installs under /usr. It
# is meant to be the package that dpkg-buildpackage builds from debian/: the
# summary, the description, the section and the priority come from
# debian/control, read when cpack runs (cmake/PackageConfig.cmake), and the
# maintainer is the same unless set otherwise:
#   cmake -DVINDLE_MAINTAINER="Name <address>" ...
set(VINDLE_MAINTAINER "vindle maintainers <maintainers@vindle.invalid>"
  CACHE STRING "Maintainer field of the Debian package: a name and a mail address")

set(CPACK_PACKAGE_NAME vindle)
set(CPACK_PACKAGE_VENDOR "the vindle developers")
set(CPACK_PACKAGE_CONTACT "${VINDLE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${VINDLE_MAINTAINER}")
set(CPACK_STRIP_FILES ON)
set(CPACK_GENERATOR TGZ)
set(CPACK_INSTALL_DEFAULT_DIRECTORY_PERMISSIONS
  OWNER_READ OWNER_WRITE OWNER_EXECUTE GROUP_READ GROUP_EXECUTE WORLD_READ WORLD_EXECUTE)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
# bash reads the completion only through bash-completion's loader.
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS bash-completion)
set(CPACK_VINDLE_SOURCE_DIR ${PROJECT_SOURCE_DIR})
set(CPACK_VINDLE_STRIP ${CMAKE_STRIP})
set(CPACK_PROJECT_CONFIG_FILE ${PROJECT_SOURCE_DIR}/cmake/PackageConfig.cmake)

include(CPack)
