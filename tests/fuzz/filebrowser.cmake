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
# lead to checked against their cache folders. The interface is not built
# in fuzz builds: the link and icon-id readers are compiled in with what
# they call (the entity decoder, the configuration folder, the log).
if(TARGET Qt6::Gui)
  set(_ui ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt)
  vmx_add_fuzzer(NAME fuzz_vmximage_link
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/fuzz_vmximage_link.cpp
      ${_ui}/foundation/vmximagelinks.cpp
      ${_ui}/foundation/bbcodetext.cpp
      ${_ui}/foundation/markuppieces.cpp
      ${_ui}/foundation/configlocation.cpp
      ${_ui}/foundation/paths.cpp
      ${_ui}/foundation/uilog.cpp
      ${_ui}/files/iconid.cpp
    LIBS Qt6::Gui vmxclient vmx_pathconfinement)
  if(TARGET fuzz_vmximage_link)
    target_include_directories(fuzz_vmximage_link PRIVATE ${_ui})
    target_compile_definitions(fuzz_vmximage_link PRIVATE VMXCLIENT_PUBLIC_ENUMS)
  endif()
endif()
