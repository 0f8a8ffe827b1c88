# The library order of DEVELOPERS.md, held against the code: each folder of
# the table includes headers and links libraries only of the folders above
# it (and its own), never another folder's include path; cli/ and tools/
# those of the headless libraries. The table itself is the rule, so the
# notes and the build cannot drift apart.
#
#   cmake -DSOURCE_DIR=<project> -P cmake/CheckLayers.cmake
#
# Fails with one line per include or link that goes the wrong way.

cmake_minimum_required(VERSION 3.25)
if(NOT SOURCE_DIR)
  message(FATAL_ERROR "CheckLayers: SOURCE_DIR is not set")
endif()

# Rows "| `core/` | `orvandel_core` | ... |", top to bottom.
file(STRINGS ${SOURCE_DIR}/DEVELOPERS.md _rows REGEX "^ *[|] `[a-z]+/` [|] `[a-z_]+` [|]")
set(_folders)
foreach(_row IN LISTS _rows)
  string(REGEX MATCH "^ *[|] `([a-z]+)/` [|] `([a-z_]+)`" _ "${_row}")
  list(APPEND _folders ${CMAKE_MATCH_1})
  set(_library_${CMAKE_MATCH_2} ${CMAKE_MATCH_1})
endforeach()
list(LENGTH _folders _count)
if(_count LESS 3)
  message(FATAL_ERROR "CheckLayers: no library table found in DEVELOPERS.md")
endif()

# Which folder owns each header name.
set(_all_folders ${_folders} cli tools)
foreach(_folder IN LISTS _all_folders)
  file(GLOB_RECURSE _headers RELATIVE ${SOURCE_DIR}/${_folder} ${SOURCE_DIR}/${_folder}/*.h)
  foreach(_header IN LISTS _headers)
    get_filename_component(_name ${_header} NAME)
    if(DEFINED _owner_${_name} AND NOT _owner_${_name} STREQUAL _folder)
      list(APPEND _faults "${_name} is in both ${_owner_${_name}}/ and ${_folder}/: its users cannot be told apart")
    endif()
    set(_owner_${_name} ${_folder})
  endforeach()
endforeach()

# A folder's allowed folders: itself and those above it. cli/ and tools/
# sit beside gui/: everything above it.
set(_above)
foreach(_folder IN LISTS _folders)
  set(_allowed_${_folder} ${_above} ${_folder})
  list(APPEND _above ${_folder})
endforeach()
list(FIND _folders gui _gui_index)
if(_gui_index LESS 0)
  message(FATAL_ERROR "CheckLayers: the table has no gui/ row")
endif()
list(SUBLIST _folders 0 ${_gui_index} _headless)
set(_allowed_cli ${_headless} cli)
set(_allowed_tools ${_headless} tools)

foreach(_folder IN LISTS _all_folders)
  file(GLOB_RECURSE _sources RELATIVE ${SOURCE_DIR} ${SOURCE_DIR}/${_folder}/*.h ${SOURCE_DIR}/${_folder}/*.cpp)
  foreach(_source IN LISTS _sources)
    file(STRINGS ${SOURCE_DIR}/${_source} _includes REGEX "^[ \t]*#[ \t]*include[ \t]*\"")
    foreach(_line IN LISTS _includes)
      string(REGEX MATCH "\"([^\"]+)\"" _ "${_line}")
      get_filename_component(_name "${CMAKE_MATCH_1}" NAME)
      if(NOT DEFINED _owner_${_name})
        continue() # generated or a third party's
      endif()
      if(NOT _owner_${_name} IN_LIST _allowed_${_folder})
        list(APPEND _faults "${_source} includes ${_name} of ${_owner_${_name}}/")
      endif()
    endforeach()
  endforeach()

  file(READ ${SOURCE_DIR}/${_folder}/CMakeLists.txt _cmake)

  # Another folder's headers come with its library, never through its path.
  string(REGEX MATCHALL "target_include_directories\\([^)]*\\)" _include_dirs "${_cmake}")
  string(REGEX MATCHALL "(PROJECT|CMAKE)_SOURCE_DIR}/[a-z]+" _dirs "${_include_dirs}")
  foreach(_dir IN LISTS _dirs)
    string(REGEX REPLACE ".*/" "" _dir ${_dir})
    if(NOT _dir STREQUAL _folder AND _dir IN_LIST _all_folders)
      list(APPEND _faults "${_folder}/CMakeLists.txt adds the include path of ${_dir}/ instead of linking its library")
    endif()
  endforeach()

  # The libraries each folder's CMakeLists.txt links; orvandel_<lib>_<part>
  # belongs to the folder of orvandel_<lib>.
  string(REGEX MATCHALL "target_link_libraries\\([^)]*\\)" _links "${_cmake}")
  string(REGEX MATCHALL "orvandel_[a-z_]+" _linked "${_links}")
  foreach(_library IN LISTS _linked)
    set(_owner "")
    set(_name ${_library})
    while(_owner STREQUAL "" AND _name MATCHES "_")
      if(DEFINED _library_${_name})
        set(_owner ${_library_${_name}})
      else()
        string(REGEX REPLACE "_[a-z]+$" "" _name ${_name})
      endif()
    endwhile()
    if(NOT _owner STREQUAL "" AND NOT _owner IN_LIST _allowed_${_folder})
      list(APPEND _faults "${_folder}/CMakeLists.txt links ${_library} of ${_owner}/")
    endif()
  endforeach()
endforeach()

if(_faults)
  list(REMOVE_DUPLICATES _faults)
  list(JOIN _faults "\n  " _text)
  message(FATAL_ERROR "Against the library order of DEVELOPERS.md:\n  ${_text}")
endif()
list(JOIN _folders ", " _order)
message(STATUS "Each folder uses only those before it: ${_order}; cli and tools those before gui")
