# Tests of voice decoding, playback and mixing.
set(_pbt ${CMAKE_CURRENT_LIST_DIR}/sound/playback)
if(TARGET vmx_playback)
  add_library(vmx_playback_testsupport STATIC ${_pbt}/playbacktesthelpers.cpp)
  target_link_libraries(vmx_playback_testsupport PUBLIC vmx_playback)
  vmx_add_test(NAME playback_mixing_test
    SOURCES ${_pbt}/mixing_test.cpp
    LIBS vmx_playback_testsupport)
endif()
if(TARGET vmx_playback)
  vmx_add_test(NAME playback_decode_test
    SOURCES ${_pbt}/decode_test.cpp
    LIBS vmx_playback_testsupport)
endif()
if(TARGET vmx_playback)
  vmx_add_test(NAME playback_playback_test
    SOURCES ${_pbt}/playback_test.cpp
    LIBS vmx_playback_testsupport)
endif()
if(TARGET vmx_playback)
  vmx_add_test(NAME playback_endtoend_test
    SOURCES ${_pbt}/endtoend_test.cpp
    LIBS vmx_playback_testsupport)
endif()
if(TARGET vmx_playback)
  vmx_add_test(NAME playback_concurrency_test
    SOURCES ${_pbt}/concurrency_test.cpp
    LIBS vmx_playback_testsupport
    LABELS tsan)
endif()
