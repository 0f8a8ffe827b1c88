# The Windows distribution: a zip of the program's folder and an NSIS
# installer of the same files, per machine under Program Files, with a
# Start-menu shortcut and an uninstaller. An installed program keeps
# config.txt and its log in %APPDATA%\Orvandel (core/appinfo.cpp), so the
# uninstaller removes only what it installed.
set(CPACK_GENERATOR "ZIP;NSIS")
set(CPACK_PACKAGE_FILE_NAME "Orvandel-${PROJECT_VERSION}-win64")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Orvandel)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Orvandel)
set(CPACK_INCLUDE_TOPLEVEL_DIRECTORY ON)
# The programs lose their symbols (CMAKE_STRIP is MinGW's own here).
set(CPACK_STRIP_FILES ON)

set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
# A 64-bit installer for a 64-bit program: it sees the 64-bit Program Files
# and registry, and a 32-bit system refuses it at once.
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_NSIS_PACKAGE_NAME Orvandel)
set(CPACK_NSIS_DISPLAY_NAME Orvandel)
set(CPACK_NSIS_EXECUTABLES_DIRECTORY .)
set(CPACK_PACKAGE_EXECUTABLES orvandel Orvandel)
set(CPACK_NSIS_INSTALLED_ICON_NAME orvandel.exe)
set(CPACK_NSIS_MODIFY_PATH OFF)
set(CPACK_NSIS_ENABLE_UNINSTALL_BEFORE_INSTALL ON)
set(CPACK_NSIS_MUI_ICON ${CMAKE_BINARY_DIR}/app/orvandel.ico)
set(CPACK_NSIS_MUI_UNIICON ${CMAKE_BINARY_DIR}/app/orvandel.ico)
set(CPACK_NSIS_CONTACT "${ORVANDEL_PACKAGE_MAINTAINER}")

# The installer is the zip's name with "-setup": both land side by side.
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/WindowsPackageNames.cmake)
