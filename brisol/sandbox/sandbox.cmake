# The sandbox: the system-call fence is libseccomp's; the tests start a small
# child of their own.
pkg_check_modules(SECCOMP REQUIRED IMPORTED_TARGET libseccomp)
target_link_libraries(brisol PRIVATE PkgConfig::SECCOMP)

if(TARGET brisol_test)
  add_executable(sandbox_test_child ${CMAKE_CURRENT_LIST_DIR}/test_child/test_child.cpp)
  set_target_properties(sandbox_test_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/brisol)
  add_dependencies(brisol_test sandbox_test_child)
  target_link_libraries(brisol_test PRIVATE PkgConfig::SECCOMP)
  target_compile_definitions(brisol_test PRIVATE
    VAMU_SANDBOX_TEST_CHILD="$<TARGET_FILE:sandbox_test_child>")
endif()
