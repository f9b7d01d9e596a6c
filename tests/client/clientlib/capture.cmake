# Tests of voice capture, preprocessing and encoding.
set(_capt ${CMAKE_CURRENT_LIST_DIR}/sound/capture)
vmx_add_test(NAME capture_encoder_test
  SOURCES ${_capt}/encoder_test.cpp
  LIBS vmx_capture)
vmx_add_test(NAME capture_preprocess_test
  SOURCES ${_capt}/preprocess_test.cpp
  LIBS vmx_capture)
vmx_add_test(NAME capture_manager_test
  SOURCES ${_capt}/capturemanager_test.cpp
  LIBS vmx_capture)
vmx_add_test(NAME capture_thread_test
  SOURCES ${_capt}/capturethread_test.cpp
  LIBS vmx_capture
  LABELS tsan)
