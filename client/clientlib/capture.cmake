# Voice capture, preprocessing and encoding.
set(VMX_CAPTURE_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sound/capture)
add_library(vmx_capture STATIC
  ${VMX_CAPTURE_DIR}/encodebase.cpp
  ${VMX_CAPTURE_DIR}/encode_speex.cpp
  ${VMX_CAPTURE_DIR}/encode_celt.cpp
  ${VMX_CAPTURE_DIR}/encode_opus.cpp
  ${VMX_CAPTURE_DIR}/captureconverter.cpp
  ${VMX_CAPTURE_DIR}/echoconverter.cpp
  ${VMX_CAPTURE_DIR}/genericcapture.cpp
  ${VMX_CAPTURE_DIR}/recordeditor.cpp
  ${VMX_CAPTURE_DIR}/preprocess_speex.cpp
  ${VMX_CAPTURE_DIR}/preprocess_speex_settings.cpp
  ${VMX_CAPTURE_DIR}/capturemanager.cpp
)
target_include_directories(vmx_capture PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_capture PUBLIC vmx_playback vmx_foundation PkgConfig::SPEEX PkgConfig::SPEEXDSP
                      PkgConfig::OPUS Threads::Threads)
