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
# The complaints, client database, temporary password and channel groups
# windows on a view of a loopback server with 10,000 channels, each against
# a bare Qt model given the same texts (printed ratios).
set(_vmx_adminlists_t ${CMAKE_SOURCE_DIR}/tests/client/clientui/UI_qt)
if(TARGET vmx_admin AND TARGET vmx_loopbackserver)
  vmx_add_benchmark(NAME bench_adminlists
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/admin/bench_adminlists.cpp
            ${_vmx_adminlists_t}/bridge/bridgetestserver.cpp
    LIBS vmx_admin vmx_serverview_testsupport vmx_loopbackserver Qt6::Widgets Qt6::Test)
  if(TARGET bench_adminlists)
    target_include_directories(bench_adminlists PRIVATE ${_vmx_adminlists_t}/bridge ${_vmx_adminlists_t}/serverview
      ${_vmx_adminlists_t})
  endif()
endif()
