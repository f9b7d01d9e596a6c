# The library's sound services and the adapters that join them (playback
# manager, sound device manager, and later the capture manager), and the
# public sound functions of the client library.
if(TARGET vmx_schandler AND TARGET vmx_playback AND TARGET vmx_sounddevices AND TARGET vmx_capture)
  # The handler's device code takes the capture manager's lock.
  target_link_libraries(vmx_schandler PUBLIC vmx_capture)
  add_library(vmx_soundwiring STATIC ${CMAKE_CURRENT_LIST_DIR}/sound/soundwiring.cpp)
  target_include_directories(vmx_soundwiring PUBLIC ${CMAKE_SOURCE_DIR})
  target_link_libraries(vmx_soundwiring PUBLIC vmx_schandler vmx_playback vmx_sounddevices vmx_capture)

  if(TARGET vmx_clientlib_objects)
    target_sources(vmx_clientlib_objects PRIVATE ${CMAKE_CURRENT_LIST_DIR}/clientlib_sound.cpp)
    target_link_libraries(vmx_clientlib_objects PUBLIC vmx_soundwiring)
    target_link_libraries(vmx_clientlib PUBLIC vmx_soundwiring)
    target_link_libraries(vmxclient PRIVATE vmx_soundwiring)
  endif()
endif()
