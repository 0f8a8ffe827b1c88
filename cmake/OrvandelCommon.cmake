# One interface target carries the warnings, defines and sanitizer flags of
# every target of the project.
add_library(orvandel_cfg INTERFACE)
target_compile_options(orvandel_cfg INTERFACE -Wall -Wextra -Wpedantic)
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

# orvandel_add_test(<name> LIBS <libs...> [ENV <k=v>...] [LABELS <l>...])
# builds tst_<name>.cpp of the calling folder as one QtTest executable and
# registers it with CTest.
function(orvandel_add_test name)
  cmake_parse_arguments(T "" "" "LIBS;ENV;LABELS;SOURCES" ${ARGN})
  add_executable(tst_${name} tst_${name}.cpp ${T_SOURCES})
  target_link_libraries(tst_${name} PRIVATE orvandel_cfg Qt6::Test ${T_LIBS})
  target_include_directories(tst_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests/common)
  add_test(NAME ${name} COMMAND tst_${name})
  set_tests_properties(${name} PROPERTIES
    ENVIRONMENT "QT_QPA_PLATFORM=offscreen;${T_ENV}"
    LABELS "${T_LABELS}"
    TIMEOUT 300)
endfunction()
