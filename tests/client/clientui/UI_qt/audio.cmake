# Tests of the notifications, 3D sound and audio tools: the notifications
# service on a settings file and a sound folder of the test's own, its
# announcements through the real library on the file backend, and text to
# speech on espeak-ng.
set(_au ${CMAKE_CURRENT_LIST_DIR}/audio)
if(TARGET vmx_audio)
  vmx_add_qtest(NAME audio_notifications_test
    SOURCES ${_au}/tst_notifications.cpp ${_au}/viewids.cpp ${_au}/audiotestsupport.h
      ${CMAKE_CURRENT_LIST_DIR}/soundsetup/playbacktestsupport.h
    LIBS vmx_audio)
  vmx_add_qtest(NAME audio_texttospeech_test
    SOURCES ${_au}/tst_texttospeech.cpp ${_au}/audiotestsupport.h
      ${CMAKE_CURRENT_LIST_DIR}/soundsetup/playbacktestsupport.h
    LIBS vmx_audio TIMEOUT 300)
  # Under an X server of its own: the screenshot is X11's rendering.
  vmx_add_qtest(NAME audio_mastervolumewidget_test
    SOURCES ${_au}/tst_mastervolumewidget.cpp LIBS vmx_audio XVFB ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  vmx_add_qtest(NAME audio_warnwhenmuted_test
    SOURCES ${_au}/tst_warnwhenmuted.cpp LIBS vmx_audio)
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME audio_uservolumewidget_test
      SOURCES ${_au}/tst_uservolumewidget.cpp ${CMAKE_CURRENT_LIST_DIR}/soundsetup/playbacktestsupport.h
      LIBS vmx_audio vmx_loopbackserver XVFB ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    vmx_add_qtest(NAME audio_sound3dmanager_test
      SOURCES ${_au}/tst_sound3dmanager.cpp ${CMAKE_CURRENT_LIST_DIR}/soundsetup/playbacktestsupport.h
      LIBS vmx_audio vmx_loopbackserver)
  endif()
  # The 3D sound editor on a real server view logged in to the loopback
  # server.
  if(EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME audio_sound3dwidget_test
      SOURCES ${_au}/tst_sound3dwidget.cpp ${_au}/audiotestsupport.h
        ${CMAKE_CURRENT_LIST_DIR}/serverview/liveviewfixture.h
        ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h
      LIBS vmx_audio vmx_serverview_testsupport vmx_loopbackserver XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET audio_sound3dwidget_test)
      target_include_directories(audio_sound3dwidget_test PRIVATE ${CMAKE_CURRENT_LIST_DIR}
        ${CMAKE_CURRENT_LIST_DIR}/serverview ${CMAKE_CURRENT_LIST_DIR}/bridge ${_au})
      # The items' icons are painted.
      add_dependencies(audio_sound3dwidget_test vmx_default_icons)
    endif()
  endif()
  vmx_add_qtest(NAME audio_recorder_test
    SOURCES ${_au}/tst_recorder.cpp ${CMAKE_CURRENT_LIST_DIR}/soundsetup/playbacktestsupport.h
    LIBS vmx_audio TIMEOUT 300)
  foreach(_t audio_notifications_test audio_sound3dmanager_test audio_recorder_test audio_uservolumewidget_test audio_texttospeech_test audio_mastervolumewidget_test audio_warnwhenmuted_test)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${CMAKE_CURRENT_LIST_DIR} ${_au})
      foreach(_dep soundbackend_file)
        if(TARGET ${_dep})
          add_dependencies(${_t} ${_dep})
        endif()
      endforeach()
    endif()
  endforeach()
endif()

# The 3D sound editor end to end in the real main window between two
# identities (identities/mainwindowsession.h); defined after the program's
# target is.
function(_vmx_add_audio_mainwindow_tests)
if(TARGET vmx_program AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
  set(_here ${CMAKE_CURRENT_FUNCTION_LIST_DIR})
  vmx_add_qtest(NAME audio_sound3dmainwindow_test
    SOURCES ${_here}/audio/tst_sound3dmainwindow.cpp ${_here}/audio/audiomainwindowfixture.h
      ${_here}/identities/mainwindowsession.h ${_here}/audio/audiotestsupport.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET audio_sound3dmainwindow_test)
    target_include_directories(audio_sound3dmainwindow_test PRIVATE ${_here}/identities ${_here}/audio)
    add_dependencies(audio_sound3dmainwindow_test vmx_default_icons)
    if(TARGET soundbackend_file)
      add_dependencies(audio_sound3dmainwindow_test soundbackend_file)
    endif()
  endif()
  # The audio tools in the main window (talking while muted).
  vmx_add_qtest(NAME audio_mainwindow_test
    SOURCES ${_here}/audio/tst_audiomainwindow.cpp ${_here}/audio/audiomainwindowfixture.h
      ${_here}/audio/audiotestsupport.h ${_here}/identities/mainwindowsession.h
      ${_here}/audio/audioservicelookup.cpp ${_here}/audio/audioservicelookup.h
    LIBS vmx_program vmx_loopbackserver
    ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  if(TARGET audio_mainwindow_test)
    target_include_directories(audio_mainwindow_test PRIVATE ${_here}/identities ${_here}/audio)
    add_dependencies(audio_mainwindow_test vmx_default_icons)
    foreach(_dep soundbackend_file)
      if(TARGET ${_dep})
        add_dependencies(audio_mainwindow_test ${_dep})
      endif()
    endforeach()
  endif()
  # The tool bar's voice volume in the main window, its hotkeys through
  # XTest on a private X server.
  if(TARGET PkgConfig::VMX_XTST_TEST)
    vmx_add_qtest(NAME audio_mastervolumemainwindow_test
      SOURCES ${_here}/audio/tst_mastervolumemainwindow.cpp ${_here}/audio/audiomainwindowfixture.h
        ${_here}/identities/mainwindowsession.h
      LIBS vmx_program vmx_loopbackserver PkgConfig::VMX_XTST_TEST XVFB
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
    if(TARGET audio_mastervolumemainwindow_test)
      target_include_directories(audio_mastervolumemainwindow_test PRIVATE ${_here}/identities ${_here}/audio)
      add_dependencies(audio_mastervolumemainwindow_test vmx_default_icons)
      if(TARGET soundbackend_file)
        add_dependencies(audio_mastervolumemainwindow_test soundbackend_file)
      endif()
    endif()
  endif()
endif()
endfunction()
cmake_language(DEFER CALL _vmx_add_audio_mainwindow_tests)
