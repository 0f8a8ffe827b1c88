# Cross-compiling for 64-bit Windows with Debian's MinGW-w64 (POSIX threads,
# so std::thread and std::mutex work). Used for the project and, copied into
# the cache, for the Qt and libcurl it links (scripts/windows/build.sh).
#
# ORVANDEL_MINGW_PREFIX (cache value or environment) is where those
# cross-built libraries are installed; Qt's host tools (moc, rcc, uic) come
# from the Linux install.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(CMAKE_C_COMPILER x86_64-w64-mingw32-gcc-posix)
set(CMAKE_CXX_COMPILER x86_64-w64-mingw32-g++-posix)
set(CMAKE_RC_COMPILER x86_64-w64-mingw32-windres)

if(NOT ORVANDEL_MINGW_PREFIX AND DEFINED ENV{ORVANDEL_MINGW_PREFIX})
  set(ORVANDEL_MINGW_PREFIX "$ENV{ORVANDEL_MINGW_PREFIX}")
endif()
# try_compile re-reads this file in a scratch project: hand the prefix on.
list(APPEND CMAKE_TRY_COMPILE_PLATFORM_VARIABLES ORVANDEL_MINGW_PREFIX)

set(CMAKE_FIND_ROOT_PATH /usr/x86_64-w64-mingw32)
if(ORVANDEL_MINGW_PREFIX)
  list(APPEND CMAKE_FIND_ROOT_PATH "${ORVANDEL_MINGW_PREFIX}")
  list(APPEND CMAKE_PREFIX_PATH "${ORVANDEL_MINGW_PREFIX}")
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# The host half of Qt: its tools run here.
if(NOT QT_HOST_PATH)
  set(QT_HOST_PATH /usr)
endif()
if(NOT QT_HOST_PATH_CMAKE_DIR)
  set(QT_HOST_PATH_CMAKE_DIR /usr/lib/x86_64-linux-gnu/cmake)
endif()
