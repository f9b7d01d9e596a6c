# Secrets file, client encryption, saved channel passwords and scrambling.
set(_vmx_sec ${CMAKE_CURRENT_LIST_DIR})
vmx_add_qtest(NAME test_uifoundation_encryption
  SOURCES ${_vmx_sec}/test_clientencryption.cpp ${_vmx_sec}/secretstestsupport.h
  LIBS vmx_uifoundation)
vmx_add_qtest(NAME test_uifoundation_secretsfile
  SOURCES ${_vmx_sec}/test_passwordconfigfile.cpp ${_vmx_sec}/secretstestsupport.h
  LIBS vmx_uifoundation)
vmx_add_qtest(NAME test_uifoundation_channelpasswords
  SOURCES ${_vmx_sec}/test_channelpasswordcache.cpp
  LIBS vmx_uifoundation)
vmx_add_qtest(NAME test_uifoundation_scramble
  SOURCES ${_vmx_sec}/test_scramble.cpp
  LIBS vmx_uifoundation)
foreach(_t test_uifoundation_encryption test_uifoundation_secretsfile)
  if(TARGET ${_t})
    target_include_directories(${_t} PRIVATE ${_vmx_sec})
  endif()
endforeach()
