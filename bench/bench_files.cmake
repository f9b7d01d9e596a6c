# File browser: a 10,000-entry listing through the window against a bare
# model under a default proxy, and the upload gatherer on a 10,000-file tree
# against a bare directory walk (printed ratios).
if(TARGET vmx_filebrowser)
  vmx_add_benchmark(NAME bench_filebrowser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_filebrowser.cpp
    LIBS vmx_filebrowser Qt6::Widgets)
endif()
