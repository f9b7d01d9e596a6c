# The security level search of the library against a bare LibTomCrypt SHA-1
# loop over the same sizes (printed ratio).
if(TARGET vmx_identities)
  vmx_add_benchmark(NAME bench_identities
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/identities/bench_identities.cpp
    LIBS vmx_identities)
endif()
