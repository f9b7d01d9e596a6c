# Tests of the sound setup: profiles on a real settings file, the playback
# reader against the library's file backend, the pages on a private
# PulseAudio server, the program's wiring in the real main window against
# the loopback server.
set(_ss ${CMAKE_CURRENT_LIST_DIR}/soundsetup)
if(TARGET vmx_soundsetup)
  # --- profiles and playback
  vmx_add_qtest(NAME soundsetup_profilemanager_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets/tst_profilemanager.cpp LIBS vmx_hotkeys)
  vmx_add_qtest(NAME soundsetup_playbackprofile_test
    SOURCES ${_ss}/tst_playbackprofile.cpp ${_ss}/playbacktestsupport.h LIBS vmx_soundsetup)
  # The page on a private PulseAudio server and the file backend, under a
  # private X server for its picture; the page without a library.
  vmx_add_qtest(NAME soundsetup_playbackpage_test
    SOURCES ${_ss}/tst_playbackpage.cpp ${_ss}/playbacktestsupport.h
      ${CMAKE_SOURCE_DIR}/tests/soundbackends/privatepulseserver.h
    LIBS vmx_soundsetup XVFB TIMEOUT 180)
  vmx_add_qtest(NAME soundsetup_playbackpage_nolibrary_test
    SOURCES ${_ss}/tst_playbackpage_nolibrary.cpp ${_ss}/playbacktestsupport.h LIBS vmx_soundsetup)
  # The program's wiring end to end: the real main window with the sound
  # setup installed, two server tabs on a loopback server.
  if(TARGET vmx_options AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME soundsetup_live_test
      SOURCES ${_ss}/tst_soundsetuplive.cpp ${_ss}/wizardfixture.h
        ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_soundsetup.cpp
      LIBS vmx_soundsetup vmx_options vmx_loopbackserver TIMEOUT 300)
  endif()
  foreach(_t soundsetup_playbackprofile_test soundsetup_playbackpage_test soundsetup_live_test)
    if(TARGET ${_t})
      foreach(_dep vmx_default_icons soundbackend_file soundbackend_pulse)
        if(TARGET ${_dep})
          add_dependencies(${_t} ${_dep})
        endif()
      endforeach()
    endif()
  endforeach()
  # --- capture side: tests go here
  # The capture records against the library's file backend; the Capture
  # page, the voice activation control and meter offscreen; the voice test
  # on the file backend; the page without a library.
  set(_ss_bridge ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.cpp ${CMAKE_CURRENT_LIST_DIR}/bridge/bridgetestserver.h)
  vmx_add_qtest(NAME soundsetup_captureprofile_test
    SOURCES ${_ss}/tst_captureprofile.cpp ${_ss}/capturetestsupport.h ${_ss_bridge}
    LIBS vmx_soundsetup vmx_loopbackserver)
  vmx_add_qtest(NAME soundsetup_capturepage_test
    SOURCES ${_ss}/tst_capturepage.cpp ${_ss}/capturetestsupport.h ${_ss_bridge}
    LIBS vmx_soundsetup vmx_loopbackserver)
  vmx_add_qtest(NAME soundsetup_vadcontrol_test
    SOURCES ${_ss}/tst_vadcontrol.cpp ${_ss}/capturetestsupport.h ${_ss_bridge}
    LIBS vmx_soundsetup vmx_loopbackserver)
  vmx_add_qtest(NAME soundsetup_capturepage_nolibrary_test
    SOURCES ${_ss}/tst_capturepage_nolibrary.cpp LIBS vmx_soundsetup)
  vmx_add_qtest(NAME soundsetup_capturevoicetest_test
    SOURCES ${_ss}/tst_capturevoicetest.cpp ${_ss}/capturetestsupport.h ${_ss_bridge}
    LIBS vmx_soundsetup vmx_loopbackserver TIMEOUT 300)
  vmx_add_qtest(NAME soundsetup_capturepage_pulse_test
    SOURCES ${_ss}/tst_capturepage_pulse.cpp ${_ss}/playbacktestsupport.h
      ${CMAKE_SOURCE_DIR}/tests/soundbackends/privatepulseserver.h
    LIBS vmx_soundsetup TIMEOUT 180)
  # The level meter on a capture from a private PulseAudio server's monitor.
  vmx_add_qtest(NAME soundsetup_vadmeter_pulse_test
    SOURCES ${_ss}/tst_vadmeter_pulse.cpp ${_ss}/playbacktestsupport.h
      ${CMAKE_SOURCE_DIR}/tests/soundbackends/privatepulseserver.h
    LIBS vmx_soundsetup TIMEOUT 180)
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VMX_XTST_CAPTURE IMPORTED_TARGET xtst x11)
  endif()
  if(VMX_XTST_CAPTURE_FOUND)
    vmx_add_qtest(NAME soundsetup_capturexvfb_test
      SOURCES ${_ss}/tst_capturexvfb.cpp ${_ss}/capturetestsupport.h ${_ss_bridge}
      LIBS vmx_soundsetup vmx_loopbackserver PkgConfig::VMX_XTST_CAPTURE XVFB TIMEOUT 300
      # No session bus: libdbus's failed autolaunch leaves a buffer behind.
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  endif()
  # End to end in the program's own window on the loopback server.
  if(TARGET vmx_options AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME soundsetup_capturelive_test
      SOURCES ${_ss}/tst_capturelive.cpp ${_ss}/capturetestsupport.h ${_ss}/wizardfixture.h ${_ss_bridge}
        ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_soundsetup.cpp
      LIBS vmx_soundsetup vmx_options vmx_loopbackserver TIMEOUT 300)
  endif()
  foreach(_t soundsetup_captureprofile_test soundsetup_capturepage_test soundsetup_vadcontrol_test
      soundsetup_capturevoicetest_test soundsetup_capturepage_pulse_test soundsetup_capturexvfb_test
      soundsetup_capturelive_test soundsetup_vadmeter_pulse_test)
    if(TARGET ${_t})
      target_include_directories(${_t} PRIVATE ${_ss} ${CMAKE_CURRENT_LIST_DIR}/bridge)
      foreach(_dep vmx_default_icons soundbackend_file soundbackend_pulse)
        if(TARGET ${_dep})
          add_dependencies(${_t} ${_dep})
        endif()
      endforeach()
    endif()
  endforeach()
  # --- setup wizard: tests go here
  # The wizard in the real main window, offscreen: first start, every
  # page's storing, the sound pack page, Finish and Cancel.
  vmx_add_qtest(NAME soundsetup_wizard_test
    SOURCES ${_ss}/tst_setupwizard.cpp ${_ss}/wizardfixture.h
    LIBS vmx_soundsetup
    TIMEOUT 300)
  # The microphone test where no handler can be spawned (no library).
  vmx_add_qtest(NAME soundsetup_wizard_nolibrary_test
    SOURCES ${_ss}/tst_wizardnolibrary.cpp ${_ss}/wizardfixture.h
    LIBS vmx_soundsetup)
  # On a private X server: the microphone test on the file backend with
  # the push-to-talk key sent through XTest, and the pages as pictures.
  find_package(PkgConfig QUIET)
  if(PkgConfig_FOUND)
    pkg_check_modules(VMX_XTST_WIZARD IMPORTED_TARGET xtst x11)
  endif()
  if(VMX_XTST_WIZARD_FOUND)
    vmx_add_qtest(NAME soundsetup_wizard_voice_test
      SOURCES ${_ss}/tst_wizardvoicetest.cpp ${_ss}/wizardfixture.h
      LIBS vmx_soundsetup PkgConfig::VMX_XTST_WIZARD XVFB
      TIMEOUT 300
      # No session bus: libdbus's failed autolaunch leaves a buffer behind.
      ENV DBUS_SESSION_BUS_ADDRESS=disabled:)
  endif()
  # The first start end to end with the program's sound setup installed
  # and a tab on a loopback server.
  if(TARGET vmx_options AND EXISTS ${CMAKE_SOURCE_DIR}/tests/loopbackserver/loopbackserver.cmake)
    vmx_add_qtest(NAME soundsetup_wizard_live_test
      SOURCES ${_ss}/tst_wizardlive.cpp ${_ss}/wizardfixture.h
        ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/program/install_soundsetup.cpp
      LIBS vmx_soundsetup vmx_options vmx_loopbackserver TIMEOUT 300)
  endif()
  foreach(_t soundsetup_wizard_test soundsetup_wizard_voice_test soundsetup_wizard_live_test)
    if(TARGET ${_t})
      foreach(_dep vmx_default_icons soundbackend_file)
        if(TARGET ${_dep})
          add_dependencies(${_t} ${_dep})
        endif()
      endforeach()
    endif()
  endforeach()
endif()
