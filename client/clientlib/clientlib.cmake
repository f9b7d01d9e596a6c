# The client library: the library object and the public vmxclient_ functions.
# One set of objects makes both the shared library `vmxclient` (what programs
# link; it exports only the vmxclient_ functions) and the static
# `vmx_clientlib` (for tests that also look inside the library).
set(VMX_CLIENTLIB_DIR ${CMAKE_CURRENT_LIST_DIR})
set(VMX_CLIENTLIB_SOURCES
  ${VMX_CLIENTLIB_DIR}/clientlib.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_admin.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_connection.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_edits.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_identity.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_messages.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_permissions.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_pluginslots.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_private.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_rawcommand.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_reads.cpp
  ${VMX_CLIENTLIB_DIR}/clientlib_requests.cpp
)

# The handler target is defined by a file included after this one.
if(EXISTS ${VMX_CLIENTLIB_DIR}/schandler.cmake)
  add_library(vmx_clientlib_objects OBJECT ${VMX_CLIENTLIB_SOURCES})
  target_compile_definitions(vmx_clientlib_objects PUBLIC VMXCLIENT_BUILDING_LIBRARY)
  target_compile_options(vmx_clientlib_objects PRIVATE -fvisibility=hidden -fvisibility-inlines-hidden)
  target_include_directories(vmx_clientlib_objects PUBLIC ${CMAKE_SOURCE_DIR} ${VMX_CLIENTLIB_DIR}/include)
  target_link_libraries(vmx_clientlib_objects PUBLIC vmx_schandler)

  add_library(vmx_clientlib STATIC $<TARGET_OBJECTS:vmx_clientlib_objects>)
  target_include_directories(vmx_clientlib PUBLIC ${CMAKE_SOURCE_DIR} ${VMX_CLIENTLIB_DIR}/include)
  target_compile_definitions(vmx_clientlib PUBLIC VMXCLIENT_BUILDING_LIBRARY)
  target_link_libraries(vmx_clientlib PUBLIC vmx_schandler)

  # Everything but the public functions stays inside the shared library,
  # including the symbols of the static libraries linked into it.
  set(VMX_CLIENTLIB_EXPORT_MAP ${CMAKE_CURRENT_BINARY_DIR}/vmxclient.map)
  file(WRITE ${VMX_CLIENTLIB_EXPORT_MAP} "{\n  global: vmxclient_*;\n  local: *;\n};\n")
  add_library(vmxclient SHARED $<TARGET_OBJECTS:vmx_clientlib_objects>)
  target_include_directories(vmxclient INTERFACE ${VMX_CLIENTLIB_DIR}/include)
  target_link_libraries(vmxclient PRIVATE vmx_schandler)
  target_link_options(vmxclient PRIVATE -Wl,--version-script=${VMX_CLIENTLIB_EXPORT_MAP} -Wl,--exclude-libs,ALL)
  set_target_properties(vmxclient PROPERTIES LINK_DEPENDS ${VMX_CLIENTLIB_EXPORT_MAP})

  # The sound and file-transfer services join the library when their targets
  # are part of the build; they are defined by files read after this one, so
  # the check runs once the whole folder is read.
  function(vmx_clientlib_optional_services)
    if(TARGET vmx_soundwiring)
      target_compile_definitions(vmx_clientlib_objects PRIVATE VMXCLIENT_HAVE_SOUND=1)
    endif()
    if(TARGET vmx_filetransfer)
      target_compile_definitions(vmx_clientlib_objects PRIVATE VMXCLIENT_HAVE_FILETRANSFER=1)
    endif()
  endfunction()
  cmake_language(DEFER CALL vmx_clientlib_optional_services)
else()
  message(STATUS "vmxclient: server connection handler target missing, library not built")
endif()
