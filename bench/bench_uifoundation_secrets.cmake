# The secrets file with 100 identities, plain and encrypted, saved and loaded,
# against the same settings in Qt's own INI format (printed ratios).
if(TARGET vmx_uifoundation)
  vmx_add_benchmark(NAME bench_uifoundation_secrets
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/uifoundation/secrets_bench.cpp
    LIBS vmx_uifoundation)
endif()
