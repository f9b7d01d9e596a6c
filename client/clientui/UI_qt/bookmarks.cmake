# Bookmarks, the connect dialogs and the address lookup (sources in
# bookmarks/). The lookup uses libresolv for SRV queries: its res_n* calls
# take a resolver state per call, so the lookup threads need no event loop.
file(GLOB VMX_BOOKMARKS_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/bookmarks/*.cpp
  ${CMAKE_CURRENT_LIST_DIR}/bookmarks/*.h)
add_library(vmx_bookmarks ${VMX_UI_LIBRARY_TYPE} ${VMX_BOOKMARKS_SOURCES})
target_include_directories(vmx_bookmarks PUBLIC ${CMAKE_CURRENT_LIST_DIR}/bookmarks)
target_link_libraries(vmx_bookmarks PUBLIC vmx_shell vmx_tree vmx_uifoundation resolv)
set_target_properties(vmx_bookmarks PROPERTIES AUTOMOC ON AUTOUIC ON)
