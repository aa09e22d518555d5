# Bounded fuzz runs of the picture readers (label fuzz).
#
# libFuzzer drives them, with GCC's comparison tracing as its guide and
# GCC's address and undefined-behaviour checks: Debian's clang 14 cannot
# compile our std::expected, so the readers are built with g++ and linked
# with clang's fuzzing engine. (Once a clang that compiles <expected> is in
# the distribution, build them with -fsanitize=fuzzer instead.)
file(GLOB vamu_fuzzer_engine /usr/lib/llvm-*/lib/clang/*/lib/linux/libclang_rt.fuzzer-x86_64.a)
if(NOT vamu_fuzzer_engine OR NOT VAMU_TESTS)
  message(STATUS "picture fuzzing: no libFuzzer engine (libclang-rt-14-dev); the fuzz runs are left out")
  return()
endif()
list(GET vamu_fuzzer_engine 0 vamu_fuzzer_engine)

set(picture_dir ${CMAKE_CURRENT_LIST_DIR}/..)
foreach(target bmp orientation)
  add_executable(${target}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp ${picture_dir}/bmp.cpp
                 ${picture_dir}/orientation.cpp ${picture_dir}/byte_source.cpp ${picture_dir}/picture_format.cpp)
  vamu_warnings(${target}_fuzz)
  target_compile_options(${target}_fuzz PRIVATE -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all
                                                -fsanitize-coverage=trace-cmp)
  target_link_options(${target}_fuzz PRIVATE -fsanitize=address,undefined)
  target_link_libraries(${target}_fuzz PRIVATE plim ${vamu_fuzzer_engine})
  add_dependencies(${target}_fuzz picture_fixtures)
  set(corpus ${PROJECT_BINARY_DIR}/fuzz/${target}_corpus)
  file(MAKE_DIRECTORY ${corpus})
  add_test(NAME picture_${target}_fuzz
           COMMAND ${target}_fuzz -use_value_profile=1 -max_len=8192 -max_total_time=10 -rss_limit_mb=1024
                   -print_final_stats=1 ${corpus} ${VAMU_PICTURE_FIXTURES})
  # Alone, so that a timed test elsewhere never shares the processors with it.
  set_tests_properties(picture_${target}_fuzz PROPERTIES LABELS fuzz TIMEOUT 300 RUN_SERIAL TRUE)
endforeach()
