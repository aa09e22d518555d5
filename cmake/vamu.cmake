# Shared build rules: warnings, the same doubles on every CPU, and one test
# executable per library whose cases ctest lists one by one.

include(GoogleTest)

function(vamu_warnings target)
  target_compile_options(${target} PRIVATE
    $<$<COMPILE_LANGUAGE:CXX>:-Wall -Wextra -Wpedantic -Wshadow -Wnon-virtual-dtor
      -Wold-style-cast -Wcast-align -Wunused -Woverloaded-virtual -Wconversion
      -Wsign-conversion -Wnull-dereference -Wdouble-promotion -Wformat=2 -Wimplicit-fallthrough>
    $<$<COMPILE_LANGUAGE:C,CXX>:-ffp-contract=off>)
  if(VAMU_WERROR)
    target_compile_options(${target} PRIVATE $<$<COMPILE_LANGUAGE:CXX>:-Werror>)
  endif()
endfunction()

# vamu_library(name SOURCES ... ) with the usual warnings.
function(vamu_library name)
  cmake_parse_arguments(arg "" "" "SOURCES" ${ARGN})
  add_library(${name} STATIC ${arg_SOURCES})
  vamu_warnings(${name})
  set_target_properties(${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
endfunction()

# vamu_tests(name LIBS ... SOURCES ... [LABELS ...]): one GoogleTest executable,
# each case its own ctest test carrying the labels (unit unless told).
function(vamu_tests name)
  if(NOT VAMU_TESTS)
    return()
  endif()
  cmake_parse_arguments(arg "" "" "SOURCES;LIBS;LABELS" ${ARGN})
  if(NOT arg_SOURCES)
    return()
  endif()
  if(NOT arg_LABELS)
    set(arg_LABELS unit)
  endif()
  add_executable(${name} ${arg_SOURCES})
  vamu_warnings(${name})
  target_link_libraries(${name} PRIVATE ${arg_LIBS} GTest::gtest GTest::gtest_main GTest::gmock)
  target_compile_definitions(${name} PRIVATE VAMU_SOURCE_DIR="${PROJECT_SOURCE_DIR}"
    VAMU_BINARY_DIR="${PROJECT_BINARY_DIR}")
  gtest_discover_tests(${name} PROPERTIES LABELS "${arg_LABELS}" DISCOVERY_TIMEOUT 60)
endfunction()

# The sources of a library folder: every .cpp and .c below it but the tests
# (*_test.cpp) and the folders named in EXCLUDE.
function(vamu_sources out dir)
  cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE all CONFIGURE_DEPENDS ${dir}/*.cpp ${dir}/*.c)
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  list(REMOVE_ITEM all ${tests} "")
  foreach(ex ${arg_EXCLUDE})
    list(FILTER all EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(${out} ${all} PARENT_SCOPE)
endfunction()

function(vamu_test_sources out dir)
  cmake_parse_arguments(arg "" "" "EXCLUDE" ${ARGN})
  file(GLOB_RECURSE tests CONFIGURE_DEPENDS ${dir}/*_test.cpp)
  foreach(ex ${arg_EXCLUDE})
    list(FILTER tests EXCLUDE REGEX "^${dir}/${ex}/")
  endforeach()
  set(${out} ${tests} PARENT_SCOPE)
endfunction()

# Where the program lies once installed, below the prefix: the executable in
# bin/, what it loads at run time in its own folder under lib/ (the window
# module and, in a folder of its own, the page bridge). In the build folder
# the same files lie beside the executable.
set(VAMU_INSTALL_MODULE_FOLDER lib/vamu)
set(VAMU_WEB_EXTENSIONS_FOLDER vamu-web-extensions)
