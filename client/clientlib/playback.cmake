# Voice decoding, playback and mixing, with the codec wrappers it shares with capture.
set(VMX_PLAYBACK_DIR ${CMAKE_CURRENT_SOURCE_DIR}/sound/playback)
add_library(vmx_playback STATIC
  ${CMAKE_CURRENT_SOURCE_DIR}/sound/codec/celtcodec.cpp
  ${VMX_PLAYBACK_DIR}/playbackservices.cpp
  ${VMX_PLAYBACK_DIR}/speakerchannelinfo.cpp
  ${VMX_PLAYBACK_DIR}/genericchannelconverter.cpp
  ${VMX_PLAYBACK_DIR}/samplegain.cpp
  ${VMX_PLAYBACK_DIR}/soundrender3d.cpp
  ${VMX_PLAYBACK_DIR}/genericsoundchannel.cpp
  ${VMX_PLAYBACK_DIR}/genericsoundchannelmixer.cpp
  ${VMX_PLAYBACK_DIR}/genericcomplexsoundchannelcontent.cpp
  ${VMX_PLAYBACK_DIR}/voicepacket.cpp
  ${VMX_PLAYBACK_DIR}/decode.cpp
  ${VMX_PLAYBACK_DIR}/decodemanager.cpp
  ${VMX_PLAYBACK_DIR}/resamplestage.cpp
  ${VMX_PLAYBACK_DIR}/handlercallqueue.cpp
  ${VMX_PLAYBACK_DIR}/sendercontext.cpp
  ${VMX_PLAYBACK_DIR}/senderdata.cpp
  ${VMX_PLAYBACK_DIR}/waveplaydata.cpp
  ${VMX_PLAYBACK_DIR}/genericplayback.cpp
  ${VMX_PLAYBACK_DIR}/playbackmanager.cpp
)
target_include_directories(vmx_playback PUBLIC ${CMAKE_SOURCE_DIR})
target_link_libraries(vmx_playback PUBLIC vmx_foundation PkgConfig::OPUS PkgConfig::SPEEX PkgConfig::SPEEXDSP Threads::Threads)
