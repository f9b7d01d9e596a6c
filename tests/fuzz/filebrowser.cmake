# File links of the file browser on arbitrary bytes. The link code is
# compiled in on its own: it needs Qt Core only, not the interface.
if(TARGET Qt6::Core)
  vmx_add_fuzzer(NAME fuzz_filelink
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_filelink.cpp
      ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/files/filelinks.cpp
    LIBS Qt6::Core)
  if(TARGET fuzz_filelink)
    target_include_directories(fuzz_filelink PRIVATE ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt)
  endif()
endif()

# Server image links and icon names on arbitrary text, with the paths they
# lead to checked against their cache folders.
if(TARGET vmx_filetransferui)
  vmx_add_fuzzer(NAME fuzz_vmximage_link
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vmximage_link.cpp
    LIBS vmx_filetransferui)
endif()
