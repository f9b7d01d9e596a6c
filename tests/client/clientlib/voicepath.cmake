# Tests of a connection's voice path (send, receive, talk status, whisper) and
# of the public sound functions; the end-to-end ones use the loopback server
# and the "file" sound backend.
set(_vpt ${CMAKE_CURRENT_LIST_DIR}/voicepath)
if(TARGET vmx_schandler_testsupport AND TARGET vmx_soundwiring)
  foreach(_t send receive talk pushtotalk)
    vmx_add_test(NAME voicepath_${_t}_test SOURCES ${_vpt}/voicepath_${_t}_test.cpp
      LIBS vmx_schandler_testsupport vmx_playback)
  endforeach()
  vmx_add_test(NAME voicepath_twoclients_e2e_test SOURCES ${_vpt}/voicepath_twoclients_e2e_test.cpp
    LIBS vmx_schandler_testsupport vmx_soundwiring vmx_loopbackserver PkgConfig::OPUS PkgConfig::SPEEX
    LABELS tsan TIMEOUT 300)
  vmx_add_test(NAME voicepath_relay_e2e_test SOURCES ${_vpt}/voicepath_relay_e2e_test.cpp
    LIBS vmx_schandler_testsupport vmx_soundwiring vmx_loopbackserver PkgConfig::OPUS LABELS tsan TIMEOUT 120)
  vmx_add_test(NAME voicepath_concurrency_test SOURCES ${_vpt}/voicepath_concurrency_test.cpp
    LIBS vmx_schandler_testsupport vmx_soundwiring vmx_playback LABELS tsan TIMEOUT 300)
  vmx_add_test(NAME voicepath_codecswitch_test SOURCES ${_vpt}/voicepath_codecswitch_test.cpp
    LIBS vmx_schandler_testsupport vmx_soundwiring LABELS tsan TIMEOUT 300)
  vmx_add_test(NAME voicepath_devices_test SOURCES ${_vpt}/voicepath_devices_test.cpp
    LIBS vmx_schandler_testsupport vmx_soundwiring TIMEOUT 120)
  foreach(_t twoclients_e2e_test relay_e2e_test concurrency_test codecswitch_test devices_test)
    if(TARGET voicepath_${_t} AND TARGET soundbackend_file)
      add_dependencies(voicepath_${_t} soundbackend_file)
    endif()
  endforeach()
  if(TARGET voicepath_pushtotalk_test)
    target_include_directories(voicepath_pushtotalk_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}/sound/capture)
  endif()
  foreach(_t send_test receive_test talk_test pushtotalk_test relay_e2e_test twoclients_e2e_test concurrency_test
          codecswitch_test devices_test)
    if(TARGET voicepath_${_t})
      target_include_directories(voicepath_${_t} PRIVATE ${_vpt} ${CMAKE_CURRENT_LIST_DIR}/schandler)
    endif()
  endforeach()
endif()
if(TARGET vmx_clientlib AND TARGET vmx_soundwiring)
  vmx_add_test(NAME voicepath_publicapi_test SOURCES ${_vpt}/voicepath_publicapi_test.cpp LIBS vmx_clientlib)
  if(TARGET voicepath_publicapi_test AND TARGET soundbackend_file)
    add_dependencies(voicepath_publicapi_test soundbackend_file)
  endif()
endif()
