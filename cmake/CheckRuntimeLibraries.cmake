# Fails when PROGRAM loads a shared library whose name matches FORBIDDEN
# (a regular expression), e.g. a tool that must run where no keyring or
# D-Bus exists. The list is the loader's full closure, as ldd shows it.
#
#   cmake -DPROGRAM=<file> -DFORBIDDEN=<regex> -P cmake/CheckRuntimeLibraries.cmake

cmake_minimum_required(VERSION 3.25)
if(NOT PROGRAM OR NOT FORBIDDEN)
  message(FATAL_ERROR "CheckRuntimeLibraries: PROGRAM and FORBIDDEN must be set")
endif()
file(GET_RUNTIME_DEPENDENCIES EXECUTABLES ${PROGRAM}
     RESOLVED_DEPENDENCIES_VAR _resolved UNRESOLVED_DEPENDENCIES_VAR _unresolved)
# An empty list would prove nothing: every program here loads Qt Core.
if(NOT _resolved MATCHES "Qt6Core")
  message(FATAL_ERROR "CheckRuntimeLibraries: no Qt6Core among the libraries of ${PROGRAM}: ${_resolved}")
endif()
set(_found)
foreach(_library IN LISTS _resolved _unresolved)
  get_filename_component(_name ${_library} NAME)
  if(_name MATCHES "${FORBIDDEN}")
    list(APPEND _found ${_name})
  endif()
endforeach()
if(_found)
  message(FATAL_ERROR "${PROGRAM} loads ${_found}")
endif()
message(STATUS "${PROGRAM}: nothing matching ${FORBIDDEN}")
