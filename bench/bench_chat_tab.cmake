# Chat tab: 10,000 lines through the tab and painted, against the same texts
# in a bare QTextDocument with the same block limit; one line appended to a
# tab at its 1,000-line limit against a bare QTextEdit; a line of deeply nested
# tags against one of the same tags side by side (printed ratios).
if(TARGET vmx_chat)
  vmx_add_benchmark(NAME bench_chattab
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/chat/bench_chattab.cpp
    LIBS vmx_chat Qt6::Widgets Qt6::Test)
  if(TARGET bench_chattab)
    target_include_directories(bench_chattab PRIVATE ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt/chat)
  endif()
endif()
