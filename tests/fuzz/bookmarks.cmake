# The SRV answer reader of the address lookup, fed raw DNS messages (clang,
# VMX_FUZZ=ON). The UI is not built in fuzz builds; the reader needs only
# libresolv, so its one source is compiled in here.
vmx_add_fuzzer(NAME fuzz_srvanswer
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_srvanswer.cpp
          ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/bookmarks/srvanswer.cpp
  LIBS resolv)
if(TARGET fuzz_srvanswer)
  target_include_directories(fuzz_srvanswer PRIVATE ${PROJECT_SOURCE_DIR}/client/clientui/UI_qt/bookmarks)
endif()
