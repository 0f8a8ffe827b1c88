# What a Windows machine without Qt needs beside orvandel.exe: Qt's
# libraries and the two plugin folders it loads at start (window system,
# styles), Qt's French texts, libcurl, and the MinGW runtime. Nothing is
# taken from the build machine's paths at run time: qt.conf points Qt at the
# program's own folder.

# The libraries of the cross-built Qt and libcurl (ORVANDEL_MINGW_PREFIX).
# Imported targets belong to the folder that found them: find libcurl here.
find_package(CURL REQUIRED)
set(_orvandel_dlls)
foreach(_target Qt6::Core Qt6::Gui Qt6::Widgets Qt6::Xml CURL::libcurl)
  if(TARGET ${_target})
    list(APPEND _orvandel_dlls $<TARGET_FILE:${_target}>)
  endif()
endforeach()
install(FILES ${_orvandel_dlls} DESTINATION .)

# The compiler's runtime: the C++ library, its unwinder and the POSIX
# threads the MinGW-w64 "posix" compilers use.
set(_orvandel_runtime)
foreach(_dll libstdc++-6.dll libgcc_s_seh-1.dll libwinpthread-1.dll)
  execute_process(COMMAND ${CMAKE_CXX_COMPILER} -print-file-name=${_dll}
                  OUTPUT_VARIABLE _path OUTPUT_STRIP_TRAILING_WHITESPACE)
  if(NOT IS_ABSOLUTE "${_path}" OR NOT EXISTS "${_path}")
    # libwinpthread lives with the target's libraries, not the compiler's.
    find_file(_path_${_dll} ${_dll} PATHS /usr/${CMAKE_SYSTEM_PROCESSOR}-w64-mingw32/lib
              /usr/x86_64-w64-mingw32/lib NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
    set(_path "${_path_${_dll}}")
  endif()
  if(NOT EXISTS "${_path}")
    message(FATAL_ERROR "The MinGW runtime library ${_dll} was not found")
  endif()
  list(APPEND _orvandel_runtime "${_path}")
endforeach()
install(FILES ${_orvandel_runtime} DESTINATION .)

if(TARGET orvandel)
  install(FILES $<TARGET_FILE:Qt6::QWindowsIntegrationPlugin> DESTINATION platforms)
  if(TARGET Qt6::QWindowsVistaStylePlugin)
    install(FILES $<TARGET_FILE:Qt6::QWindowsVistaStylePlugin> DESTINATION styles)
  endif()
endif()

# Qt's own French texts (file dialogs, message box buttons): the catalogue
# is the same file on every system, so the Linux install's copy serves.
find_file(ORVANDEL_QTBASE_FR qtbase_fr.qm PATHS /usr/share/qt6/translations NO_DEFAULT_PATH NO_CMAKE_FIND_ROOT_PATH)
if(NOT ORVANDEL_QTBASE_FR)
  message(FATAL_ERROR "qtbase_fr.qm not found: install qt6-translations-l10n")
endif()
install(FILES ${ORVANDEL_QTBASE_FR} DESTINATION translations)

file(WRITE ${CMAKE_CURRENT_BINARY_DIR}/qt.conf "[Paths]\nPrefix = .\nPlugins = .\nTranslations = translations\n")
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/qt.conf DESTINATION .)
