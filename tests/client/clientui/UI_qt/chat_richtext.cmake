# The rich-text view, its document and images, the chat input with its
# format bar, the emoticons popup and the clipboard conversion.
set(_crt ${CMAKE_CURRENT_LIST_DIR}/chat)
if(TARGET vmx_chat)
  vmx_add_qtest(NAME tst_textbrowser_links
    SOURCES ${_crt}/tst_textbrowser_links.cpp
    LIBS vmx_servertabs)
  vmx_add_qtest(NAME tst_textdocument_images
    SOURCES ${_crt}/tst_textdocument_images.cpp
    LIBS vmx_servertabs)
  vmx_add_qtest(NAME tst_chatlineedit
    SOURCES ${_crt}/tst_chatlineedit.cpp
    LIBS vmx_chat)
  vmx_add_qtest(NAME tst_emoticonsdisplay
    SOURCES ${_crt}/tst_emoticonsdisplay.cpp
    LIBS vmx_chat)
  # The clipboard is owned only under a real X server.
  vmx_add_qtest(NAME tst_copyandpaste
    SOURCES ${_crt}/tst_copyandpaste.cpp
    LIBS vmx_chat XVFB)
endif()
