# Tests of the receiver equaliser blocks.
quillon_test(matrix_test ${CMAKE_CURRENT_SOURCE_DIR}/matrix_test.cpp)
target_link_libraries(matrix_test PRIVATE quillon_matrix)

quillon_test(biquad_cascade_test
    ${CMAKE_CURRENT_SOURCE_DIR}/biquad_cascade_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/count_allocations.cpp
)
target_link_libraries(biquad_cascade_test PRIVATE quillon_sdomain)

quillon_test(sdomain_iir_test
    ${CMAKE_CURRENT_SOURCE_DIR}/sdomain_iir_test.cpp
    ${CMAKE_CURRENT_SOURCE_DIR}/count_allocations.cpp
)
target_link_libraries(sdomain_iir_test PRIVATE quillon_sdomain)
