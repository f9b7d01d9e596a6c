# What a new user meets in the program's window, under a private X server:
# the first window, the tool bar, pokes and the info pane, in the real main
# window with two server tabs on one loopback server. Writes
# <build>/screenshots/first-start.png and poke.png.
set(_svw ${CMAKE_CURRENT_LIST_DIR})
if(TARGET vmx_chat AND TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_window XVFB
    SOURCES ${_svw}/tst_serverview_window.cpp
    LIBS vmx_chat vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver)
  if(TARGET tst_serverview_window)
    target_include_directories(tst_serverview_window PRIVATE ${_svw}/../chat)
    if(TARGET vmx_default_icons)
      add_dependencies(tst_serverview_window vmx_default_icons)
    endif()
  endif()
endif()

# The devices a connected tab opens, with the backends the program's build
# puts beside it: once with a private PulseAudio server, once with none (the
# library looks for a sound server once per process).
if(TARGET vmx_chat AND TARGET vmx_servertabs AND TARGET vmx_serverview_testsupport
   AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  vmx_add_qtest(NAME tst_serverview_sounddevices
    SOURCES ${_svw}/tst_serverview_sounddevices.cpp
    LIBS vmx_chat vmx_servertabs vmx_serverview_testsupport vmx_loopbackserver
    ENV VMX_SOUND_CASE=pulse
    TIMEOUT 300)
  if(TARGET tst_serverview_sounddevices)
    target_include_directories(tst_serverview_sounddevices PRIVATE ${_svw}/../chat
      ${CMAKE_SOURCE_DIR}/tests/soundbackends)
    foreach(_backend IN ITEMS soundbackend_file soundbackend_pulse)
      if(TARGET ${_backend})
        add_dependencies(tst_serverview_sounddevices ${_backend})
      endif()
    endforeach()
    add_test(NAME tst_serverview_sounddevices_noserver
      COMMAND bash ${CMAKE_SOURCE_DIR}/cmake/run-qtest.sh offscreen $<TARGET_FILE:tst_serverview_sounddevices>)
    set_tests_properties(tst_serverview_sounddevices_noserver PROPERTIES TIMEOUT 300
      ENVIRONMENT "VMX_SOURCE_DIR=${CMAKE_SOURCE_DIR};VMX_BINARY_DIR=${CMAKE_BINARY_DIR};VMX_SOUND_CASE=noserver;VMX_TEST_NAME=tst_serverview_sounddevices_noserver")
  endif()
endif()
