# Loopback voice server: a test peer for the client's transport and login.
add_library(vmx_loopbackserver STATIC
  ${CMAKE_CURRENT_LIST_DIR}/servercommand.cpp
  ${CMAKE_CURRENT_LIST_DIR}/serverwire.cpp
  ${CMAKE_CURRENT_LIST_DIR}/servercompression.cpp
  ${CMAKE_CURRENT_LIST_DIR}/livemodel.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver.cpp
  ${CMAKE_CURRENT_LIST_DIR}/chatstore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_bans.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_chat.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_clientdb.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_complaints.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_temppasswords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_tokens.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_serverlog.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_passwords.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_clientids.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_whisper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/livemodel_whisper.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_querylogin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_permissions.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_channeladmin.cpp
  ${CMAKE_CURRENT_LIST_DIR}/groupstore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_groups.cpp
  ${CMAKE_CURRENT_LIST_DIR}/standaloneconfig.cpp
)
target_include_directories(vmx_loopbackserver PUBLIC ${CMAKE_CURRENT_LIST_DIR} ${CMAKE_SOURCE_DIR})
# The project's crypto set-up decides the process-wide AES registration.
target_link_libraries(vmx_loopbackserver PUBLIC vmx_foundation vmx::tomcrypt Threads::Threads)
# The channel file store serves its downloads through the transfer port.
target_sources(vmx_loopbackserver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/channelfilestore.cpp
  ${CMAKE_CURRENT_LIST_DIR}/channelfilestore_listing.cpp ${CMAKE_CURRENT_LIST_DIR}/channelfilestore_upload.cpp)
# Avatars in channel 0 under the sender's name.
target_sources(vmx_loopbackserver PRIVATE ${CMAKE_CURRENT_LIST_DIR}/channelfilestore_avatars.cpp)
target_link_libraries(vmx_loopbackserver PUBLIC vmx_loopback_ft)
# The server compresses with the project's block compressor when the
# transport library is part of the build.
if(TARGET vmx_transport)
  target_link_libraries(vmx_loopbackserver PUBLIC vmx_transport)
  target_compile_definitions(vmx_loopbackserver PRIVATE VMX_LOOPBACK_HAVE_COMPRESSOR)
endif()

# By hand the server lists the permission names the client knows.
add_executable(loopbackserver ${CMAKE_CURRENT_LIST_DIR}/loopbackserver_main.cpp
  ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/permissions/permissionnametable.cpp)
target_link_libraries(loopbackserver PRIVATE vmx_loopbackserver)

vmx_add_test(NAME test_loopback_wire
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_serverwire.cpp
  LIBS vmx_loopbackserver)

vmx_add_test(NAME test_loopback_model
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_livemodel.cpp
  LIBS vmx_loopbackserver)

vmx_add_test(NAME test_loopback_filestore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_channelfilestore.cpp
  LIBS vmx_loopbackserver)

add_library(vmx_loopback_standin STATIC ${CMAKE_CURRENT_LIST_DIR}/standinclient.cpp)
target_link_libraries(vmx_loopback_standin PUBLIC vmx_loopbackserver)

vmx_add_test(NAME test_loopback_server
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_loopbackserver.cpp
  LIBS vmx_loopback_standin
  LABELS tsan)

# End-to-end: the project's transport against the loopback server.
if(TARGET vmx_transport)
  add_library(vmx_loopback_clientdriver STATIC ${CMAKE_CURRENT_LIST_DIR}/clientdriver.cpp)
  target_link_libraries(vmx_loopback_clientdriver PUBLIC vmx_loopbackserver vmx_transport)
  vmx_add_test(NAME test_loopback_e2e
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_loopback_e2e.cpp
    LIBS vmx_loopback_clientdriver
    LABELS tsan)
endif()

vmx_add_test(NAME test_loopback_channeladmin
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_channeladmin.cpp
  LIBS vmx_loopback_standin)

vmx_add_test(NAME test_loopback_whisper
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_whisperrouting.cpp
  LIBS vmx_loopback_standin)

vmx_add_test(NAME test_loopback_groups
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_groups.cpp
    ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/permissions/permissionnametable.cpp
  LIBS vmx_loopback_standin)

vmx_add_test(NAME test_loopback_chatstore
  SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_chatstore.cpp
  LIBS vmx_loopbackserver)
