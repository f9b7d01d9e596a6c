# Tests of voice decoding, playback and mixing.
set(_pbt ${CMAKE_CURRENT_LIST_DIR}/sound/playback)
if(TARGET vmx_playback)
  add_library(vmx_playback_testsupport STATIC ${_pbt}/playbacktesthelpers.cpp)
  target_link_libraries(vmx_playback_testsupport PUBLIC vmx_playback)
  foreach(_name mixing decode playback)
    vmx_add_test(NAME playback_${_name}_test
      SOURCES ${_pbt}/${_name}_test.cpp
      LIBS vmx_playback_testsupport)
  endforeach()
  vmx_add_test(NAME playback_endtoend_test
    SOURCES ${_pbt}/endtoend_test.cpp
    LIBS vmx_playback_testsupport
    LABELS tsan)
  vmx_add_test(NAME playback_concurrency_test
    SOURCES ${_pbt}/concurrency_test.cpp
    LIBS vmx_playback_testsupport
    LABELS tsan)
endif()
