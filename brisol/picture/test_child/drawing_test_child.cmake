# The tests draw through a small child of their own, the drawing role alone.
if(TARGET brisol_test)
  add_executable(drawing_test_child ${CMAKE_CURRENT_LIST_DIR}/drawing_test_child.cpp)
  vamu_warnings(drawing_test_child)
  set_target_properties(drawing_test_child PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROJECT_BINARY_DIR}/brisol)
  target_link_libraries(drawing_test_child PRIVATE brisol)
  add_dependencies(brisol_test drawing_test_child)
  target_compile_definitions(brisol_test PRIVATE VAMU_DRAWING_TEST_CHILD="$<TARGET_FILE:drawing_test_child>")
endif()
