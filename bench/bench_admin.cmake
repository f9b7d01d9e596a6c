# Administration windows: 10,000 ban list records through the window's model
# and proxy against bare QStandardItemModel appends (printed ratio).
if(TARGET vmx_admin)
  vmx_add_benchmark(NAME bench_banlist
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/admin/bench_banlist.cpp
    LIBS vmx_admin)
  # The channel dialog's sibling list over 10,000 siblings against a bare
  # combo box fed the same elided texts (printed ratio).
  vmx_add_benchmark(NAME bench_channelorder
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/admin/bench_channelorder.cpp
    LIBS vmx_admin)
endif()
