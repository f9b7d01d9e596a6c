# Tests of the crypto primitives: digests, base64, random numbers, hardware AES,
# identity keys and security levels, the puzzle arithmetic.
if(TARGET vmx_foundation)
  set(_fc ${CMAKE_CURRENT_LIST_DIR}/encryption)
  vmx_add_test(NAME foundation_crypto_test
    SOURCES ${_fc}/crypt_functions_test.cpp ${_fc}/cpu_aes_test.cpp ${_fc}/keymanager_test.cpp
            ${_fc}/rsa_puzzle_test.cpp
    LIBS vmx_foundation
    LABELS tsan)
  vmx_add_test(NAME foundation_cryptosetup_test
    SOURCES ${_fc}/cryptosetup_test.cpp
    LIBS vmx_foundation)
endif()
