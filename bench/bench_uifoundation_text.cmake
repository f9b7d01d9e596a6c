# Interface text conversion and the tree-model base against bare baselines
# (printed ratios).
if(TARGET vmx_uifoundation)
  vmx_add_benchmark(NAME bench_uifoundation_text
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/uifoundation/text_bench.cpp
    LIBS vmx_uifoundation)
endif()
