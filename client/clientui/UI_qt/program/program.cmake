# The program: target vmxclient_program, file "vmxclient" (the library
# target already has the name "vmxclient"). main.cpp and one install_*.cpp
# per subsystem compose it: only this folder includes every subsystem. It is
# included last (UI_qt/CMakeLists.txt), once every UI target exists.
if(NOT TARGET vmx_uifoundation)
  return()
endif()

file(GLOB VMX_PROGRAM_SOURCES CONFIGURE_DEPENDS
  ${CMAKE_CURRENT_LIST_DIR}/*.cpp ${CMAKE_CURRENT_LIST_DIR}/*.h)
list(FILTER VMX_PROGRAM_SOURCES EXCLUDE REGEX "/main\\.cpp$")
# Everything but main(): the program links it, and so do the tests and
# benches that run the program's composition in-process (the real main
# window with every install function), so its sources compile once.
add_library(vmx_program ${VMX_UI_LIBRARY_TYPE} ${VMX_PROGRAM_SOURCES})
set_target_properties(vmx_program PROPERTIES AUTOMOC ON)
target_include_directories(vmx_program PUBLIC ${CMAKE_CURRENT_LIST_DIR}
  # The connection-info windows' headers include their generated forms.
  $<TARGET_PROPERTY:vmx_servertabs,BINARY_DIR>/vmx_servertabs_autogen/include)
target_link_libraries(vmx_program PUBLIC
  vmx_uifoundation vmx_pluginsupport vmx_shell vmx_bridge vmx_tree vmx_serverview vmx_servertabs
  vmx_bookmarks vmx_chat vmx_hotkeys vmx_options vmx_soundsetup vmx_admin vmx_identities)
if(TARGET vmx_permissions)
  target_link_libraries(vmx_program PUBLIC vmx_permissions)
endif()
if(TARGET vmx_permtemplates)
  target_link_libraries(vmx_program PUBLIC vmx_permtemplates)
endif()
target_link_libraries(vmx_program PUBLIC vmx_filebrowser vmx_filetransferui vmx_toolwindows vmx_whisper vmx_audio)

add_executable(vmxclient_program ${CMAKE_CURRENT_LIST_DIR}/main.cpp)
set_target_properties(vmxclient_program PROPERTIES AUTOMOC ON OUTPUT_NAME vmxclient)
target_link_libraries(vmxclient_program PRIVATE vmx_program)
# The program file offers the voice codecs to what it loads (plug-ins): the
# CELT functions under the prefix vmxcelt_, over the same codec layer the
# client library uses for CELT, and the Opus functions. The library keeps its
# own copies hidden (it exports only vmxclient_), so the program compiles the
# CELT layer once more and exports it; the Opus functions come from the Opus
# library the program links, in the program's global symbol scope.
if(TARGET PkgConfig::OPUS AND EXISTS ${CMAKE_SOURCE_DIR}/client/clientlib/sound/codec/celtcodec.cpp)
  target_sources(vmxclient_program PRIVATE ${CMAKE_SOURCE_DIR}/client/clientlib/sound/codec/celtcodec.cpp)
  target_include_directories(vmxclient_program PRIVATE ${CMAKE_SOURCE_DIR})
  target_link_libraries(vmxclient_program PRIVATE PkgConfig::OPUS)
  target_link_options(vmxclient_program PRIVATE "LINKER:--export-dynamic-symbol=vmxcelt_*")
endif()
# The program's relative relocations (its vtables, meta objects and string
# tables: about 15000) are stored packed: the loader reads their table once
# at every start, and the unpacked table kept about 350 KB of the file in
# memory for as long as the program runs.
include(CheckLinkerFlag)
check_linker_flag(CXX "-Wl,-z,pack-relative-relocs" VMX_LINKER_PACKS_RELATIVE_RELOCS)
if(VMX_LINKER_PACKS_RELATIVE_RELOCS)
  target_link_options(vmxclient_program PRIVATE "-Wl,-z,pack-relative-relocs")
endif()
# The association script and the desktop entry lie beside the program.
add_custom_command(TARGET vmxclient_program POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
    ${CMAKE_CURRENT_LIST_DIR}/../shell/typebinder $<TARGET_FILE_DIR:vmxclient_program>/typebinder
  COMMAND ${CMAKE_COMMAND} -E copy_if_different
    ${CMAKE_CURRENT_LIST_DIR}/../shell/vmxclient.desktop $<TARGET_FILE_DIR:vmxclient_program>/vmxclient.desktop)
# The icons the window shows.
if(TARGET vmx_default_icons)
  add_dependencies(vmxclient_program vmx_default_icons)
endif()
# The library loads the sound backends from <program folder>/soundbackends/
# at start; without them a tab has no sound device. Every build that makes
# the program makes each backend that is configured ("pulse" only where
# libpulse was found).
# The run command checks the files named in soundbackends.list.
set(_vmx_backend_files)
foreach(_backend IN ITEMS soundbackend_file soundbackend_pulse)
  if(TARGET ${_backend})
    add_dependencies(vmxclient_program ${_backend})
    list(APPEND _vmx_backend_files "$<TARGET_FILE_NAME:${_backend}>")
  endif()
endforeach()
list(JOIN _vmx_backend_files "\n" _vmx_backend_lines)
file(GENERATE OUTPUT ${CMAKE_BINARY_DIR}/soundbackends.list CONTENT "${_vmx_backend_lines}\n")
install(TARGETS vmxclient_program RUNTIME DESTINATION bin)
install(PROGRAMS ${CMAKE_CURRENT_LIST_DIR}/../shell/typebinder DESTINATION bin)
