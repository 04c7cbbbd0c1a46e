# Tests of the waveform blocks.  Each links the blocks it tests; what they
# build on (the kernel, the matrix, the filter kernel) comes with them.
quillon_test(blind_ffe_test blind_ffe_test.cpp)
target_link_libraries(blind_ffe_test PRIVATE quillon_ffe)

quillon_test(bessel_lpf_test bessel_lpf_test.cpp)
target_link_libraries(bessel_lpf_test PRIVATE quillon_bessel)

quillon_test(jitter_generator_test jitter_generator_test.cpp)
target_link_libraries(jitter_generator_test PRIVATE quillon_jitter)

# Runs with the counting global operator new/delete of count_allocations.cpp,
# kept apart so the other waveform tests run with the ordinary ones.
quillon_test(waveform_alloc_test waveform_alloc_test.cpp count_allocations.cpp)
target_link_libraries(waveform_alloc_test PRIVATE quillon_ffe quillon_bessel quillon_jitter)

# The block-wise steps against Run, and the filter kernel at every level.
quillon_test(block_step_test block_step_test.cpp)
target_link_libraries(block_step_test PRIVATE quillon_ffe quillon_bessel quillon_jitter
    quillon_sdomain quillon_trig_tanh quillon_host_support)
