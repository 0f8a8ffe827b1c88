# Read by cpack for each generator it runs.
if(CPACK_GENERATOR STREQUAL "NSIS")
  set(CPACK_PACKAGE_FILE_NAME "${CPACK_PACKAGE_FILE_NAME}-setup")
  # The zip holds one folder; the installer puts the files straight into
  # Program Files\Orvandel.
  set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY OFF)
endif()
