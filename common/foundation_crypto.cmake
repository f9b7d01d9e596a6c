# Crypto primitives of the common foundation: digests, base64, random numbers,
# hardware AES, identity keys and the puzzle arithmetic.
if(TARGET vmx_foundation)
  target_sources(vmx_foundation PRIVATE
    ${CMAKE_CURRENT_LIST_DIR}/common_crypt_functions.cpp
    ${CMAKE_CURRENT_LIST_DIR}/randomnumber.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cpu_aes.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cpu_aes_ni.cpp
    ${CMAKE_CURRENT_LIST_DIR}/cryptosetup.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encryption/keymanager.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encryption/sse_rsa_math.cpp
    ${CMAKE_CURRENT_LIST_DIR}/encryption/rsa_puzzle.cpp
  )
  # Only the block functions use AES instructions; everything else, including the
  # processor test, is built for the baseline so the program starts anywhere.
  set_source_files_properties(${CMAKE_CURRENT_LIST_DIR}/cpu_aes_ni.cpp PROPERTIES COMPILE_OPTIONS "-maes;-msse2")
  target_link_libraries(vmx_foundation PUBLIC vmx::tomcrypt)
endif()
