# Identities and contacts: their tests live in identities/.
include(${CMAKE_CURRENT_LIST_DIR}/identities/identities.cmake)
