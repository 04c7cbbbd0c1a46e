# Tests of the waveform blocks.  Object libraries hand their objects only to
# targets that link them directly, so each test lists every library it uses.
quillon_test(blind_ffe_test blind_ffe_test.cpp)
target_link_libraries(blind_ffe_test PRIVATE quillon_ffe quillon_matrix quillon_kernel)

quillon_test(bessel_lpf_test bessel_lpf_test.cpp)
target_link_libraries(bessel_lpf_test PRIVATE quillon_bessel quillon_kernel)

quillon_test(jitter_generator_test jitter_generator_test.cpp)
target_link_libraries(jitter_generator_test PRIVATE quillon_jitter quillon_fir_kernel quillon_kernel)

# Runs with the counting global operator new/delete of count_allocations.cpp,
# kept apart so the other waveform tests run with the ordinary ones.
quillon_test(waveform_alloc_test waveform_alloc_test.cpp count_allocations.cpp)
target_link_libraries(waveform_alloc_test
    PRIVATE quillon_ffe quillon_bessel quillon_jitter quillon_matrix quillon_kernel)

# The block-wise steps against Run, and the filter kernel at every level.
quillon_test(block_step_test block_step_test.cpp)
target_link_libraries(block_step_test PRIVATE quillon_ffe quillon_bessel quillon_jitter
    quillon_sdomain quillon_trig_tanh quillon_fir_kernel quillon_matrix quillon_kernel
    quillon_host_support)
