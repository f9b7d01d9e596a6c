# Tests of the common foundation (logging, error texts, time, text and file
# helpers, ring buffer, callback worker, system information, BBCode).
set(_fnd ${CMAKE_CURRENT_LIST_DIR})
vmx_add_test(NAME foundation_log_test
  SOURCES ${_fnd}/log/log_test.cpp ${_fnd}/log/logfile_test.cpp
  LIBS vmx_foundation vmx_model)
# The test builds absolute paths below the root the log code cuts.
if(TARGET foundation_log_test)
  target_compile_definitions(foundation_log_test PRIVATE VMX_SOURCE_ROOT="${CMAKE_SOURCE_DIR}/")
endif()
vmx_add_test(NAME foundation_time_test
  SOURCES ${_fnd}/time/customtime_test.cpp ${_fnd}/time/timerthread_test.cpp
  LIBS vmx_foundation
  LABELS tsan)
vmx_add_test(NAME foundation_text_test
  SOURCES ${_fnd}/errorcodes_test.cpp ${_fnd}/commandtext_test.cpp ${_fnd}/commandtext_long_test.cpp
          ${_fnd}/commandtext_paths_test.cpp ${_fnd}/commandtextreference.h
          ${_fnd}/stringhelp_test.cpp ${_fnd}/bbcode_test.cpp
  LIBS vmx_foundation)
vmx_add_test(NAME foundation_misc_test
  SOURCES ${_fnd}/filehelp_test.cpp ${_fnd}/genericringbuffer_test.cpp ${_fnd}/asynccallbacks_test.cpp
          ${_fnd}/systeminfo_test.cpp ${_fnd}/version_test.cpp
  LIBS vmx_foundation
  LABELS tsan)
