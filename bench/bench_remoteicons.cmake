# Server icons: the icon cache's answer for cached icons against the bare
# file test, and tree rows painted with cached icons against rows without
# (printed ratios).
if(TARGET vmx_filetransferui)
  vmx_add_benchmark(NAME bench_remoteicons
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_remoteicons.cpp
    LIBS vmx_filetransferui Qt6::Widgets)
endif()
