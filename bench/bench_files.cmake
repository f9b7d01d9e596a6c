# File browser: a 10,000-entry listing through the window against a bare
# model under a default proxy, and the upload gatherer on a 10,000-file tree
# against a bare directory walk (printed ratios).
if(TARGET vmx_filebrowser)
  vmx_add_benchmark(NAME bench_filebrowser
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_filebrowser.cpp
    LIBS vmx_filebrowser Qt6::Widgets)
endif()
# The 10,000-entry listing from the loopback server into the window against
# the same listing's events only counted (printed ratio).
set(_vmx_files_live_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_filebrowser AND TARGET vmx_serverview_testsupport AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_filebrowserlive
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_filebrowserlive.cpp ${_vmx_files_live_t}/bridge/bridgetestserver.cpp
    LIBS vmx_filebrowser vmx_serverview_testsupport vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_filebrowserlive)
    target_include_directories(bench_filebrowserlive PRIVATE ${_vmx_files_live_t}/serverview ${_vmx_files_live_t}/bridge)
  endif()
endif()
# "transfers.dat" of 100,000 entries written and read against the same
# fields through a bare data stream (printed ratio).
if(TARGET vmx_filetransferui)
  vmx_add_benchmark(NAME bench_transfersfile
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_transfersfile.cpp
    LIBS vmx_filetransferui Qt6::Core)
endif()
# Downloads from the loopback server through batches and the real library:
# 1,000 files of 4 KiB and a 200 MB file against the same requested
# directly, and a download's rate under a 1 MiB/s limit against the limit
# (printed ratios).
if(TARGET vmx_filetransferui AND TARGET vmx_serverview_testsupport AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_transferslive
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_transferslive.cpp ${_vmx_files_live_t}/bridge/bridgetestserver.cpp
    LIBS vmx_filetransferui vmx_serverview_testsupport vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_transferslive)
    target_include_directories(bench_transferslive PRIVATE ${_vmx_files_live_t}/serverview ${_vmx_files_live_t}/bridge ${_vmx_files_live_t}/files)
  endif()
endif()
# Many 10-byte uploads in one batch to the loopback server against a bare
# loop of the same connections and bytes to its file port (printed rates
# and ratio).
if(TARGET vmx_filetransferui AND TARGET vmx_serverview_testsupport AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_smalluploads
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/files/bench_smalluploads.cpp ${_vmx_files_live_t}/bridge/bridgetestserver.cpp
    LIBS vmx_filetransferui vmx_serverview_testsupport vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_smalluploads)
    target_include_directories(bench_smalluploads PRIVATE ${_vmx_files_live_t}/serverview ${_vmx_files_live_t}/bridge ${_vmx_files_live_t}/files)
  endif()
endif()
