# Tests of the sound setup: profiles on a real settings file, the playback
# reader against the library's file backend, the pages on a private
# PulseAudio server, the program's wiring in the real main window against
# the loopback server.
set(_ss ${CMAKE_CURRENT_LIST_DIR}/soundsetup)
if(TARGET vmx_soundsetup)
  # --- profiles and playback
  vmx_add_qtest(NAME soundsetup_profilemanager_test
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/widgets/tst_profilemanager.cpp LIBS vmx_hotkeys)
  # --- capture side: tests go here
  # --- setup wizard: tests go here
endif()
