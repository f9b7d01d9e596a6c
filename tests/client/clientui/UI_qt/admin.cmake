# Tests of the administration dialogs (admin/): the channel dialog's
# half and the server administration windows' half each keep a section.
set(_adm ${CMAKE_CURRENT_LIST_DIR}/admin)
if(TARGET vmx_admin)
  # --- channel dialog: codec table, channel widgets, the dialog and its
  # description window
  vmx_add_qtest(NAME admin_codecpresets_test
    SOURCES ${_adm}/tst_codecpresets.cpp LIBS vmx_admin)

  # --- server administration windows: tests go here
endif()
