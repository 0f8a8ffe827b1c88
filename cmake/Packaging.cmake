# Installing: the window, orvandel-cli and the scanner simulator, and on
# Linux the desktop entry and the icon in the hicolor theme. In a build
# folder, `cpack -G DEB` makes the Debian package of all that.
include(GNUInstallDirs)

set(_orvandel_programs)
foreach(_program orvandel orvandel-cli orvandel-scanner-sim)
  if(TARGET ${_program})
    list(APPEND _orvandel_programs ${_program})
  endif()
endforeach()
if(WIN32)
  # One folder that runs as it is: the programs, the libraries they load
  # and Qt's plugins side by side (scripts/windows/build.sh makes the zip
  # and the installer from it).
  install(TARGETS ${_orvandel_programs} RUNTIME DESTINATION .)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsRuntime.cmake)
else()
  install(TARGETS ${_orvandel_programs} RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
endif()

if(UNIX AND NOT APPLE AND TARGET orvandel)
  # The program finds its entry here (../share/applications beside its
  # folder) and then keeps config.txt and its log per user.
  install(FILES packaging/orvandel.desktop
          DESTINATION ${CMAKE_INSTALL_DATADIR}/applications RENAME ${ORVANDEL_DESKTOP_ENTRY})
  install(FILES packaging/orvandel.svg DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps)
endif()

set(ORVANDEL_PACKAGE_MAINTAINER "Vorlenta <orvandel@vorlenta.fr>" CACHE STRING
    "Maintainer written into the Debian package")

set(CPACK_PACKAGE_NAME orvandel)
set(CPACK_PACKAGE_VENDOR Vorlenta)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "Préparation des douchettes Vorlenta")
set(CPACK_PACKAGE_DESCRIPTION
    "Orvandel édite la configuration des douchettes Vorlenta, l'enregistre en XML, l'envoie à une douchette ou la relit par le port série, et affiche les informations de la douchette. Le paquet contient aussi orvandel-cli et le simulateur de douchette orvandel-scanner-sim.")
set(CPACK_STRIP_FILES ON)
if(WIN32)
  include(${CMAKE_CURRENT_LIST_DIR}/WindowsInstaller.cmake)
  include(CPack)
  return()
endif()
set(CPACK_GENERATOR DEB)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_MAINTAINER "${ORVANDEL_PACKAGE_MAINTAINER}")
set(CPACK_DEBIAN_PACKAGE_SECTION utils)
# The libraries the programs link come from dpkg-shlibdeps; Qt loads its
# window-system plugin at run time, out of its sight. French texts of Qt's
# own dialogs and the Secret Service for the kept password are welcome, not
# required (English texts; the password then stays in config.txt).
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_DEPENDS "qt6-qpa-plugins")
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "qt6-translations-l10n, gnome-keyring")
include(CPack)
