if(TARGET vmx_filetransfer AND TARGET vmx_loopback_ft)
  vmx_add_benchmark(NAME bench_filetransfer SOURCES ${CMAKE_CURRENT_LIST_DIR}/bench_filetransfer.cpp
    LIBS vmx_filetransfer vmx_loopback_ft)
endif()
