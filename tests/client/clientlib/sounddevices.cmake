# Tests of the sound device layer (subsystem 8).
set(VMX_SD_TEST_DIR ${CMAKE_CURRENT_LIST_DIR}/sound/devices)
vmx_add_test(NAME sounddevices_converter_test
  SOURCES ${VMX_SD_TEST_DIR}/soundbufferconverter_test.cpp LIBS vmx_sounddevices)
vmx_add_test(NAME sounddevices_datapath_test
  SOURCES ${VMX_SD_TEST_DIR}/datapath_test.cpp LIBS vmx_sounddevices)
vmx_add_test(NAME sounddevices_manager_test
  SOURCES ${VMX_SD_TEST_DIR}/sounddevicemanager_test.cpp LIBS vmx_sounddevices LABELS tsan)
vmx_add_test(NAME sounddevices_wave_test
  SOURCES ${VMX_SD_TEST_DIR}/wavereader_test.cpp LIBS vmx_sounddevices LABELS tsan)
if(TARGET sounddevices_manager_test)
  add_dependencies(sounddevices_manager_test testbackend_alpha testbackend_alpha_twin testbackend_beta
    testbackend_nowait testbackend_v2 testbackend_custom testbackend_lowprio testbackend_evented)
endif()
