# One interface target carries the warnings, defines and sanitizer flags of
# every target of the project.
add_library(orvandel_cfg INTERFACE)
if(MSVC)
  # The sources are UTF-8 (French texts); cl reads the ANSI code page
  # unless told otherwise.
  target_compile_options(orvandel_cfg INTERFACE /W4 /utf-8 /permissive- /Zc:__cplusplus)
else()
  target_compile_options(orvandel_cfg INTERFACE -Wall -Wextra -Wpedantic)
endif()
target_compile_definitions(orvandel_cfg INTERFACE
  QT_NO_NARROWING_CONVERSIONS_IN_CONNECT
  QT_NO_URL_CAST_FROM_STRING
  QT_USE_QSTRINGBUILDER
  ORVANDEL_VERSION_MAJOR=${PROJECT_VERSION_MAJOR}
  ORVANDEL_VERSION_MINOR=${PROJECT_VERSION_MINOR}
  ORVANDEL_VERSION_PATCH=${PROJECT_VERSION_PATCH}
  ORVANDEL_VERSION_TWEAK=${PROJECT_VERSION_TWEAK}
  ORVANDEL_DEFAULT_SERVER_HOST="${ORVANDEL_DEFAULT_SERVER_HOST}"
  ORVANDEL_DEFAULT_SERVER_ADDRESS="${ORVANDEL_DEFAULT_SERVER_ADDRESS}")
if(ORVANDEL_SANITIZE)
  target_compile_options(orvandel_cfg INTERFACE
    -fsanitize=address,undefined -fno-sanitize-recover=all -fno-omit-frame-pointer)
  target_link_options(orvandel_cfg INTERFACE -fsanitize=address,undefined -fno-sanitize-recover=all)
endif()
# The fuzz targets (fuzz/) need the project's code built with the fuzzer's
# coverage instrumentation; the programs and tests of the same tree link
# without libFuzzer (the sanitizer runtime answers the coverage hooks).
if(ORVANDEL_FUZZ)
  if(NOT CMAKE_CXX_COMPILER_ID MATCHES "Clang")
    message(FATAL_ERROR "ORVANDEL_FUZZ needs clang (libFuzzer), not ${CMAKE_CXX_COMPILER_ID}: "
                        "configure with -DCMAKE_CXX_COMPILER=clang++-14")
  endif()
  # The sanitizer runtime is what answers the coverage hooks in the
  # programs and tests that do not link libFuzzer.
  if(NOT ORVANDEL_SANITIZE)
    message(FATAL_ERROR "ORVANDEL_FUZZ needs ORVANDEL_SANITIZE=ON")
  endif()
  target_compile_options(orvandel_cfg INTERFACE -fsanitize=fuzzer-no-link)
endif()
# lld (or gold) links in a fraction of the time of the default linker, which
# counts with some thirty programs and their debug information.
if(ORVANDEL_FAST_LINKER AND NOT MSVC)
  include(CheckLinkerFlag)
  foreach(_linker lld gold)
    check_linker_flag(CXX -fuse-ld=${_linker} ORVANDEL_LINKER_${_linker})
    if(ORVANDEL_LINKER_${_linker})
      target_link_options(orvandel_cfg INTERFACE -fuse-ld=${_linker})
      break()
    endif()
  endforeach()
endif()

# QtTest for the test programs, without the two paths Qt6::Test defines per
# folder (QT_TESTCASE_BUILDDIR, QT_TESTCASE_SOURCEDIR, only used by
# QFINDTESTDATA): with them no two folders could share one precompiled
# header.
add_library(orvandel_qttest INTERFACE)
target_link_libraries(orvandel_qttest INTERFACE $<LINK_ONLY:Qt6::Test> Qt6::Core)
target_include_directories(orvandel_qttest SYSTEM INTERFACE $<TARGET_PROPERTY:Qt6::Test,INTERFACE_INCLUDE_DIRECTORIES>)
target_compile_definitions(orvandel_qttest INTERFACE QT_TESTLIB_LIB)
# The tests' own code needs no optimisation and only line tables (enough for
# a backtrace or a sanitizer report); the code under test keeps the build
# type's flags. This halves what a test source costs to compile.
if(NOT MSVC)
  target_compile_options(orvandel_qttest INTERFACE
    "$<$<CONFIG:RelWithDebInfo>:-O0;-g1>" "$<$<CONFIG:Release,MinSizeRel>:-O0>")
endif()
if(ORVANDEL_SANITIZE)
  # The code under test keeps both sanitizers, and every test runs with
  # both runtimes; the tests' own code (QtTest's macros expand into a great
  # deal of it) is checked by AddressSanitizer only, since UBSan's checks
  # make it take half as long again to compile.
  target_compile_options(orvandel_qttest INTERFACE -fno-sanitize=undefined)
endif()
if(ORVANDEL_FUZZ)
  # Nothing fuzzes the tests' own code: no coverage hooks there.
  target_compile_options(orvandel_qttest INTERFACE -fno-sanitize=fuzzer-no-link)
endif()

# Precompiled header of the headless tests: each includes QtTest, which
# brings the whole of QtCore, and parsing it is most of what compiling a test
# costs. One owner target compiles it, every headless test reuses it, so they
# all share the compile options of orvandel_cfg and orvandel_qttest. GCC
# refuses (silently, unless -Winvalid-pch) a header precompiled with a macro
# its user lacks or defines otherwise, or with one it tests defined
# differently: the window tests (QT_GUI_LIB and QT_WIDGETS_LIB change what
# QtTest declares) compile without it, as do the libraries and programs,
# where a header precompiled for them cost more to build and load than it
# saved.
if(ORVANDEL_PCH AND ORVANDEL_TESTS)
  add_library(orvandel_pch_test OBJECT ${CMAKE_CURRENT_LIST_DIR}/pch/pch_owner.cpp)
  target_link_libraries(orvandel_pch_test PRIVATE orvandel_cfg orvandel_qttest)
  target_precompile_headers(orvandel_pch_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/pch/pch_test.h)
  set_target_properties(orvandel_pch_test PROPERTIES AUTOMOC OFF)
endif()

# True in ${out} when linking ${ARGN} brings in Qt Gui (and so defines
# QT_GUI_LIB).
function(_orvandel_links_qt_gui out)
  set(pending ${ARGN})
  set(seen)
  while(pending)
    list(POP_FRONT pending item)
    if(item IN_LIST seen OR NOT TARGET ${item})
      continue()
    endif()
    list(APPEND seen ${item})
    if(item MATCHES "^Qt6::(Gui|Widgets)$")
      set(${out} TRUE PARENT_SCOPE)
      return()
    endif()
    get_target_property(imported ${item} IMPORTED)
    if(NOT imported)
      get_target_property(libs ${item} INTERFACE_LINK_LIBRARIES)
      if(libs)
        list(APPEND pending ${libs})
      endif()
    endif()
  endwhile()
  set(${out} FALSE PARENT_SCOPE)
endfunction()

# Every target of the project made in ${dir} and below.
function(_orvandel_targets out dir)
  get_property(targets DIRECTORY ${dir} PROPERTY BUILDSYSTEM_TARGETS)
  get_property(subdirs DIRECTORY ${dir} PROPERTY SUBDIRECTORIES)
  foreach(sub IN LISTS subdirs)
    _orvandel_targets(sub_targets ${sub})
    list(APPEND targets ${sub_targets})
  endforeach()
  set(${out} ${targets} PARENT_SCOPE)
endfunction()

# Called once all targets exist.
# - A target none of whose sources declares a Qt object gets no moc step (no
#   scan, no empty mocs_compilation.cpp to compile).
# - Under ORVANDEL_UNITY the sources of each library and program are
#   compiled together, so the Qt headers they share are parsed once per
#   target (the tests are one source each already). Names at file level in
#   one source then meet those of the others: two helpers of the same name in
#   anonymous namespaces fail to compile, and a source that cannot be renamed
#   is left out with SKIP_UNITY_BUILD_INCLUSION.
# - The libraries and programs turn a char array into a QString only when
#   told how (QT_NO_CAST_FROM_ASCII); the tests (tests/) and benchmarks
#   (bench/) keep the implicit casts.
function(orvandel_finish_targets)
  _orvandel_targets(targets ${PROJECT_SOURCE_DIR})
  set(tests_dir ${PROJECT_SOURCE_DIR}/tests)
  # The benchmarks share the tests' helpers, and their casts.
  set(bench_dir ${PROJECT_SOURCE_DIR}/bench)
  foreach(target IN LISTS targets)
    get_target_property(type ${target} TYPE)
    if(NOT type MATCHES "^(EXECUTABLE|STATIC_LIBRARY|SHARED_LIBRARY|OBJECT_LIBRARY)$")
      continue()
    endif()
    get_target_property(test ${target} ORVANDEL_TEST)
    get_target_property(target_dir ${target} SOURCE_DIR)
    if(NOT test AND NOT target MATCHES "^orvandel_pch_")
      cmake_path(IS_PREFIX tests_dir "${target_dir}" in_tests)
      cmake_path(IS_PREFIX bench_dir "${target_dir}" in_bench)
      if(NOT in_tests AND NOT in_bench)
        target_compile_definitions(${target} PRIVATE QT_NO_CAST_FROM_ASCII)
      endif()
    endif()
    if(ORVANDEL_UNITY AND NOT test AND NOT target MATCHES "^orvandel_pch_")
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON)
    endif()
    get_target_property(automoc ${target} AUTOMOC)
    if(automoc)
      get_target_property(sources ${target} SOURCES)
      get_target_property(source_dir ${target} SOURCE_DIR)
      set(declares_qobject FALSE)
      foreach(source IN LISTS sources)
        if(NOT IS_ABSOLUTE ${source})
          set(source ${source_dir}/${source})
        endif()
        # AUTOMOC also reads the header beside a source, listed or not.
        get_filename_component(stem ${source} NAME_WLE)
        get_filename_component(folder ${source} DIRECTORY)
        foreach(file ${source} ${folder}/${stem}.h ${folder}/${stem}.hpp)
          if(EXISTS ${file})
            file(STRINGS ${file} hits REGEX "Q_OBJECT|Q_GADGET|Q_NAMESPACE")
            if(hits)
              set(declares_qobject TRUE)
            endif()
          endif()
        endforeach()
        if(declares_qobject)
          break()
        endif()
      endforeach()
      if(NOT declares_qobject)
        set_target_properties(${target} PROPERTIES AUTOMOC OFF)
      endif()
    endif()
  endforeach()
endfunction()

# orvandel_add_test(<name> LIBS <libs...> [ENV <k=v>...] [LABELS <l>...]
#                   [SOURCES <files...>])
# adds tst_<name>.cpp of the calling folder to that folder's test program,
# tst_<folder> (tests/common/test_registry.h), and registers the class with
# CTest as the test <name>, run as "tst_<folder> <name>". The folder's
# program links the LIBS of all its classes; definitions and dependencies a
# class needs go on the folder's target, orvandel_test_target() names it.
function(orvandel_test_target out)
  get_filename_component(folder ${CMAKE_CURRENT_SOURCE_DIR} NAME)
  set(${out} tst_${folder} PARENT_SCOPE)
endfunction()

function(orvandel_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;ENV;LABELS;SOURCES" ${ARGN})
  orvandel_test_target(target)
  if(NOT TARGET ${target})
    add_executable(${target})
    # The main that runs a class by name, built once for all headless
    # programs and once for those of the window (QApplication).
    _orvandel_links_qt_gui(qt_gui ${T_LIBS})
    if(qt_gui)
      target_link_libraries(${target} PRIVATE orvandel_test_main_gui)
    else()
      target_link_libraries(${target} PRIVATE orvandel_test_main)
    endif()
    target_link_libraries(${target} PRIVATE orvandel_cfg orvandel_qttest)
    target_include_directories(${target} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
    # Each class's moc file is made from its source alone (below): moc
    # needs none of the headers to read a QObject declared in a test, and
    # AUTOMOC would parse them all (QtTest brings the whole of QtCore).
    set_target_properties(${target} PROPERTIES ORVANDEL_TEST TRUE AUTOMOC OFF)
    # The classes of a folder compile together, a few per source, so that
    # the Qt and test headers are parsed and their templates made once per
    # batch.
    if(ORVANDEL_UNITY)
      set_target_properties(${target} PROPERTIES UNITY_BUILD ON UNITY_BUILD_BATCH_SIZE 4)
    endif()
    # The names the program holds, for runners without ctest (the Windows
    # pass under Wine): tst_<folder>.tests beside the program.
    file(GENERATE OUTPUT $<TARGET_FILE_DIR:${target}>/${target}.tests
      CONTENT "$<JOIN:$<TARGET_PROPERTY:${target},ORVANDEL_TEST_NAMES>,\n>\n")
  endif()
  set(source ${CMAKE_CURRENT_SOURCE_DIR}/tst_${name}.cpp)
  target_sources(${target} PRIVATE ${source} ${T_SOURCES})
  target_link_libraries(${target} PRIVATE ${T_LIBS})
  set(moc_dir ${CMAKE_CURRENT_BINARY_DIR}/${target}_moc)
  set(moc_file ${moc_dir}/tst_${name}.moc)
  # The system macro a test may branch on is given.
  set(moc_defines)
  if(WIN32)
    set(moc_defines -DQ_OS_WIN)
  endif()
  add_custom_command(OUTPUT ${moc_file}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${moc_dir}
    COMMAND Qt6::moc ${moc_defines} ${source} -o ${moc_file}
    DEPENDS ${source} Qt6::moc
    VERBATIM)
  target_sources(${target} PRIVATE ${moc_file})
  set_source_files_properties(${moc_file} PROPERTIES HEADER_FILE_ONLY ON)
  target_include_directories(${target} PRIVATE ${moc_dir})
  if(TARGET orvandel_pch_test)
    _orvandel_links_qt_gui(qt_gui ${T_LIBS})
    get_target_property(pch ${target} ORVANDEL_TEST_PCH)
    if(NOT qt_gui AND NOT pch)
      target_precompile_headers(${target} REUSE_FROM orvandel_pch_test)
      target_compile_options(${target} PRIVATE -Winvalid-pch)
      set_target_properties(${target} PROPERTIES ORVANDEL_TEST_PCH TRUE)
    endif()
  endif()
  set_property(TARGET ${target} APPEND PROPERTY ORVANDEL_TEST_NAMES ${name})
  add_test(NAME ${name} COMMAND ${target} ${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
    LABELS "${T_LABELS}"
    TIMEOUT 300)
endfunction()
