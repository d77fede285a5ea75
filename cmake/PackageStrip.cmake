# Run by cpack before it makes the Debian package (CPACK_PRE_BUILD_SCRIPTS):
# the staged binary, already stripped, loses the sections that Debian's
# dh_strip removes as well, the compiler's notes (.comment, .note), so that
# it is the binary of the package that dpkg-buildpackage builds.
execute_process(
  COMMAND "${CPACK_VINDLE_STRIP}" --remove-section=.comment --remove-section=.note
    "${CPACK_TEMPORARY_DIRECTORY}/usr/bin/vindle"
  RESULT_VARIABLE status)
if(NOT status EQUAL 0)
  message(FATAL_ERROR "could not strip ${CPACK_TEMPORARY_DIRECTORY}/usr/bin/vindle")
endif()
