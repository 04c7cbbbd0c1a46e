# Tests of the receiver equaliser blocks.
quillon_test(matrix_test ${CMAKE_CURRENT_SOURCE_DIR}/matrix_test.cpp)
target_link_libraries(matrix_test PRIVATE quillon_matrix)
