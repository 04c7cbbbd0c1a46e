# Tests of the waveform blocks.  Object libraries hand their objects only to
# targets that link them directly, so each test lists every library it uses.
quillon_test(bessel_lpf_test bessel_lpf_test.cpp)
target_link_libraries(bessel_lpf_test PRIVATE quillon_bessel quillon_kernel)
