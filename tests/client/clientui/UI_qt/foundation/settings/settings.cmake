# Settings store, value encodings, configuration location, old settings
# files and the settings conversion: Qt tests on real files in temporary
# folders (the stored bytes are read back through the SQLite C interface).
set(_uit ${CMAKE_CURRENT_LIST_DIR})

if(VMX_BUILD_TESTS AND NOT VMX_FUZZ AND VMX_HAVE_QT AND TARGET vmx_uifoundation)
  # Second copy of the program for the cross-process change notice.
  add_executable(settingsnotifier_helper ${_uit}/settingsnotifier_helper.cpp)
  target_link_libraries(settingsnotifier_helper PRIVATE vmx_uifoundation)
  set_target_properties(settingsnotifier_helper PROPERTIES AUTOMOC ON)
endif()

# The stored bytes are read through the SQLite C interface (libsqlite3-dev).
if(TARGET SQLite::SQLite3)
vmx_add_qtest(NAME tst_settingsdatabase
  SOURCES ${_uit}/tst_settingsdatabase.cpp ${_uit}/settingstestsupport.h
  LIBS vmx_uifoundation SQLite::SQLite3)
if(TARGET tst_settingsdatabase)
  add_dependencies(tst_settingsdatabase settingsnotifier_helper)
  target_compile_definitions(tst_settingsdatabase PRIVATE
    VMX_NOTIFIER_HELPER="$<TARGET_FILE:settingsnotifier_helper>")
endif()

vmx_add_qtest(NAME tst_settingsconversion
  SOURCES ${_uit}/tst_settingsconversion.cpp ${_uit}/settingstestsupport.h
  LIBS vmx_uifoundation SQLite::SQLite3)
endif()

vmx_add_qtest(NAME tst_settingsencodings
  SOURCES ${_uit}/tst_settingsencodings.cpp
  LIBS vmx_uifoundation)

vmx_add_qtest(NAME tst_configlocation
  SOURCES ${_uit}/tst_configlocation.cpp
  LIBS vmx_uifoundation)
