# The info pages' template reader against a plain replace fill of the same
# template and values (printed ratio).
if(TARGET vmx_servertabs)
  vmx_add_benchmark(NAME bench_servertabs_infoframe
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/servertabs/infotemplate_bench.cpp
    LIBS vmx_servertabs)
endif()
