# The security level search of the library against a bare LibTomCrypt SHA-1
# loop over the same sizes (printed ratio).
if(TARGET vmx_identities)
  vmx_add_benchmark(NAME bench_identities
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/identities/bench_identities.cpp
    LIBS vmx_identities)
  # The contact list saved and loaded against bare QSQLITE, and the
  # contacts window over 10,000 contacts against a bare QStandardItemModel
  # (printed ratios).
  vmx_add_benchmark(NAME bench_contacts
    SOURCES ${CMAKE_CURRENT_LIST_DIR}/identities/bench_contacts.cpp
    LIBS vmx_identities)
endif()
