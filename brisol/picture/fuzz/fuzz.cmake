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
foreach(target bmp orientation drawing_prolog)
  add_executable(${target}_fuzz ${CMAKE_CURRENT_LIST_DIR}/${target}_fuzz.cpp ${picture_dir}/bmp.cpp
                 ${picture_dir}/orientation.cpp ${picture_dir}/byte_source.cpp ${picture_dir}/picture_format.cpp
                 ${picture_dir}/drawing_prolog.cpp)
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

# The whole decoder over the picture library, on any bytes held as a file.
# The library itself is not built for fuzzing: the guide is our own code
# around it. Each run decodes, so it is given more time for fewer inputs.
add_executable(thumbnail_fuzz ${CMAKE_CURRENT_LIST_DIR}/thumbnail_fuzz.cpp ${picture_dir}/thumbnail.cpp
               ${picture_dir}/bmp.cpp ${picture_dir}/orientation.cpp ${picture_dir}/byte_source.cpp
               ${picture_dir}/picture_format.cpp ${picture_dir}/imaging_failure.cpp ${picture_dir}/vips_api.cpp ${picture_dir}/library_table.cpp
               ${picture_dir}/fit.cpp ${picture_dir}/jpeg_rows.cpp ${picture_dir}/drawing_prolog.cpp
               ${picture_dir}/drawing_child.cpp ${picture_dir}/drawing_frames.cpp ${picture_dir}/drawing_limits.cpp
               ${picture_dir}/drawing_fence.cpp ${picture_dir}/../sandbox/sandbox_child.cpp
               ${picture_dir}/../sandbox/lasting_thread.cpp)
vamu_warnings(thumbnail_fuzz)
target_include_directories(thumbnail_fuzz SYSTEM PRIVATE ${VIPS_INCLUDE_DIRS})
target_compile_options(thumbnail_fuzz PRIVATE -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all
                                              -fsanitize-coverage=trace-cmp)
target_link_options(thumbnail_fuzz PRIVATE -fsanitize=address,undefined)
target_link_libraries(thumbnail_fuzz PRIVATE plim ${CMAKE_DL_LIBS} ${vamu_fuzzer_engine})
add_dependencies(thumbnail_fuzz picture_fixtures)
set(corpus ${PROJECT_BINARY_DIR}/fuzz/thumbnail_corpus)
file(MAKE_DIRECTORY ${corpus})
# Leaks are not looked for, neither while fuzzing nor at the end: the
# library keeps what it made at its start for the life of the process, and
# the end's leak search stumbles over the library's own threads.
add_test(NAME picture_thumbnail_fuzz
         COMMAND thumbnail_fuzz -use_value_profile=1 -max_len=65536 -max_total_time=30 -rss_limit_mb=2048
                 -timeout=60 -detect_leaks=0 -print_final_stats=1 ${corpus} ${VAMU_PICTURE_FIXTURES})
set_tests_properties(picture_thumbnail_fuzz PROPERTIES LABELS fuzz TIMEOUT 300 RUN_SERIAL TRUE
                                                       ENVIRONMENT ASAN_OPTIONS=detect_leaks=0)

# The JPEG row reader alone, far faster than the whole decoder.
add_executable(jpeg_rows_fuzz ${CMAKE_CURRENT_LIST_DIR}/jpeg_rows_fuzz.cpp ${picture_dir}/jpeg_rows.cpp)
vamu_warnings(jpeg_rows_fuzz)
target_compile_options(jpeg_rows_fuzz PRIVATE -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all
                                              -fsanitize-coverage=trace-cmp)
target_link_options(jpeg_rows_fuzz PRIVATE -fsanitize=address,undefined)
target_link_libraries(jpeg_rows_fuzz PRIVATE plim ${CMAKE_DL_LIBS} ${vamu_fuzzer_engine})
add_dependencies(jpeg_rows_fuzz picture_fixtures)
set(corpus ${PROJECT_BINARY_DIR}/fuzz/jpeg_rows_corpus)
file(MAKE_DIRECTORY ${corpus})
add_test(NAME picture_jpeg_rows_fuzz
         COMMAND jpeg_rows_fuzz -use_value_profile=1 -max_len=65536 -max_total_time=20 -rss_limit_mb=1024
                 -timeout=30 -print_final_stats=1 ${corpus} ${VAMU_PICTURE_FIXTURES})
set_tests_properties(picture_jpeg_rows_fuzz PROPERTIES LABELS fuzz TIMEOUT 300 RUN_SERIAL TRUE)

# The drawing child's frames as the parent reads them, on any bytes.
add_executable(drawing_frames_fuzz ${CMAKE_CURRENT_LIST_DIR}/drawing_frames_fuzz.cpp ${picture_dir}/drawing_frames.cpp)
vamu_warnings(drawing_frames_fuzz)
target_compile_options(drawing_frames_fuzz PRIVATE -O1 -g -fsanitize=address,undefined -fno-sanitize-recover=all
                                                   -fsanitize-coverage=trace-cmp)
target_link_options(drawing_frames_fuzz PRIVATE -fsanitize=address,undefined)
target_link_libraries(drawing_frames_fuzz PRIVATE plim ${vamu_fuzzer_engine})
set(corpus ${PROJECT_BINARY_DIR}/fuzz/drawing_frames_corpus)
file(MAKE_DIRECTORY ${corpus})
add_test(NAME picture_drawing_frames_fuzz
         COMMAND drawing_frames_fuzz -use_value_profile=1 -max_len=4096 -max_total_time=10 -rss_limit_mb=1024
                 -print_final_stats=1 ${corpus})
set_tests_properties(picture_drawing_frames_fuzz PROPERTIES LABELS fuzz TIMEOUT 300 RUN_SERIAL TRUE)
