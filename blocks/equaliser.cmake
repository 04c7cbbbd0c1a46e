# Receiver equaliser blocks: the matrix container (header only), the biquad
# cascade and the s-domain IIR filter built on it.
add_library(quillon_matrix INTERFACE)
target_include_directories(quillon_matrix INTERFACE ${PROJECT_SOURCE_DIR})

quillon_library(quillon_sdomain
    biquad_cascade.cpp
    sdomain_design.cpp
    sdomain_iir.cpp
)
target_link_libraries(quillon_sdomain PUBLIC quillon_matrix quillon_kernel)
