# Server connection handler: login, command dispatch, notifications, staged
# edits and queries of one server connection.
set(VMX_SCHANDLER_DIR ${CMAKE_CURRENT_LIST_DIR})
file(GLOB VMX_SCHANDLER_NOTIFY_SOURCES CONFIGURE_DEPENDS
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler_notify_*.cpp)
list(SORT VMX_SCHANDLER_NOTIFY_SOURCES)
add_library(vmx_schandler STATIC
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler.cpp
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler_commands.cpp
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler_login.cpp
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler_edits.cpp
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler_queries.cpp
  ${VMX_SCHANDLER_DIR}/pendingtransferstarts.cpp
  ${VMX_SCHANDLER_NOTIFY_SOURCES}
)
target_include_directories(vmx_schandler PUBLIC ${CMAKE_SOURCE_DIR} ${VMX_SCHANDLER_DIR}/include)
target_link_libraries(vmx_schandler PUBLIC vmx_transport vmx_model vmx_foundation Threads::Threads)

# The voice path of the handler (talk status, whisper targets, voice send and
# receive, per-connection devices) joins the target when its files exist.
file(GLOB VMX_SCHANDLER_VOICE_SOURCES CONFIGURE_DEPENDS
  ${VMX_SCHANDLER_DIR}/serverconnectionhandler_voice*.cpp)
if(VMX_SCHANDLER_VOICE_SOURCES)
  list(SORT VMX_SCHANDLER_VOICE_SOURCES)
  target_sources(vmx_schandler PRIVATE ${VMX_SCHANDLER_VOICE_SOURCES})
  target_compile_definitions(vmx_schandler PUBLIC VMX_SCHANDLER_HAVE_VOICEPATH=1)
  target_link_libraries(vmx_schandler PUBLIC vmx_playback vmx_sounddevices)
endif()
