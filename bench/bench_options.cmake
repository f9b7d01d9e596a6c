# Options: the presets model's load and save of 10,000 presets against bare
# settings reads and one transaction of inserts, and the subscriptions list
# from 10,000 servers against a bare item model fill. Printed ratios.
if(TARGET vmx_options)
  vmx_add_benchmark(NAME bench_options
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/options/bench_options.cpp
    LIBS vmx_options)
endif()
