# The server list: 10,000 rows through the window's queued slots and the
# sort, and the 10,000-row cache saved and loaded, each against a bare Qt
# baseline (printed ratios).
if(TARGET vmx_toolwindows)
  vmx_add_benchmark(NAME bench_webserverlist
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolwindows/bench_webserverlist.cpp
    LIBS vmx_toolwindows Qt6::Widgets)
  # The Collected URLs window: 10,000 links and 1,000 live mentions against
  # a bare sorted proxy model.
  vmx_add_benchmark(NAME bench_urlcatcher
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolwindows/bench_urlcatcher.cpp
    LIBS vmx_toolwindows Qt6::Widgets)
  if(TARGET bench_urlcatcher)
    target_include_directories(bench_urlcatcher PRIVATE
      ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
  endif()
  # The client log: 100,000 records from four threads with the window
  # open, against a bare QCache under a mutex.
  vmx_add_benchmark(NAME bench_clientlog
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolwindows/bench_clientlog.cpp
    LIBS vmx_toolwindows Qt6::Widgets)
  if(TARGET bench_clientlog)
    target_include_directories(bench_clientlog PRIVATE
      ${CMAKE_BINARY_DIR}/client/clientui/UI_qt/vmx_toolwindows_autogen/include)
  endif()
endif()
# The server log window's rebuild of 10,000 entries against a bare QTextEdit.
if(TARGET vmx_toolwindows)
  vmx_add_benchmark(NAME bench_serverlogview
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/toolwindows/bench_serverlogview.cpp
    LIBS vmx_toolwindows Qt6::Widgets)
endif()
