# Tests of the options window and its general pages: the dialog and its
# page changes offscreen with fake pages, each page's round trip on a real
# settings file, hostile stored values and folders, and the pages in the
# real main window on the loopback server; the drawing and the window
# flags on a private X server.
set(_opt ${CMAKE_CURRENT_LIST_DIR}/options)
if(TARGET vmx_options)
  # --- dialog, Application and Design pages
  vmx_add_qtest(NAME options_dialog_test
    SOURCES ${_opt}/tst_optionsdialog.cpp ${_opt}/optionstestsupport.h LIBS vmx_options)
  foreach(t options_dialog_test)
    if(TARGET ${t})
      target_include_directories(${t} PRIVATE ${_opt})
    endif()
  endforeach()
  # --- Chat, Downloads, cache clearing and Security pages: tests go here
  # --- presets, Messages, Notifications, subscriptions and Whisper: tests go here
endif()
