# Waveform blocks: the fixed-weight feed-forward equaliser, the Bessel
# low-pass output filter and the jitter generator.
# The filter kernel of the block-wise paths, with its instruction-set
# variants chosen at run time.
quillon_library(quillon_fir_kernel fir_kernel.cpp)

quillon_library(quillon_ffe blind_ffe.cpp)
target_link_libraries(quillon_ffe PUBLIC quillon_matrix quillon_kernel quillon_fir_kernel)

quillon_library(quillon_bessel bessel_lpf.cpp)
target_link_libraries(quillon_bessel PUBLIC quillon_kernel quillon_fir_kernel)

quillon_library(quillon_jitter jitter_generator.cpp jitter_nominal.cpp)
target_link_libraries(quillon_jitter PUBLIC quillon_kernel quillon_fir_kernel)
