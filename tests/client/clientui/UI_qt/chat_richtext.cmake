# The rich-text view, its document and images, the chat input with its
# format bar, the emoticons popup and the clipboard conversion. The chat
# side is built from its own files over the server tabs, so these tests do
# not wait on the rest of the chat area.
set(_crt ${CMAKE_CURRENT_LIST_DIR}/chat)
set(_crt_src ${CMAKE_SOURCE_DIR}/client/clientui/UI_qt/chat)
if(TARGET vmx_servertabs)
  add_library(vmx_chatrichtext_core STATIC
    ${_crt_src}/chatlineedit.h ${_crt_src}/chatlineedit.cpp ${_crt_src}/chatinputhost.h ${_crt_src}/chatinputhost.cpp
    ${_crt_src}/chatdragdropper.h ${_crt_src}/chatdragdropper.cpp
    ${_crt_src}/textoptiondisplay.h ${_crt_src}/textoptiondisplay.cpp ${_crt_src}/textoptiondisplay.ui
    ${_crt_src}/emoticon.h ${_crt_src}/emoticon.cpp ${_crt_src}/emoticonsdisplay.h ${_crt_src}/emoticonsdisplay.cpp
    ${_crt_src}/copyandpaste.h ${_crt_src}/copyandpaste.cpp ${_crt_src}/chatlimits.h)
  target_include_directories(vmx_chatrichtext_core PUBLIC ${_crt_src})
  target_link_libraries(vmx_chatrichtext_core PUBLIC vmx_servertabs vmx_uifoundation vmxclient Qt6::Widgets)
  set_target_properties(vmx_chatrichtext_core PROPERTIES AUTOMOC ON AUTOUIC ON)
  vmx_add_qtest(NAME tst_textbrowser_links
    SOURCES ${_crt}/tst_textbrowser_links.cpp
    LIBS vmx_servertabs)
  vmx_add_qtest(NAME tst_textdocument_images
    SOURCES ${_crt}/tst_textdocument_images.cpp
    LIBS vmx_servertabs)
  vmx_add_qtest(NAME tst_chatlineedit
    SOURCES ${_crt}/tst_chatlineedit.cpp
    LIBS vmx_chatrichtext_core)
  vmx_add_qtest(NAME tst_emoticonsdisplay
    SOURCES ${_crt}/tst_emoticonsdisplay.cpp
    LIBS vmx_chatrichtext_core)
  # The clipboard is owned only under a real X server.
  vmx_add_qtest(NAME tst_copyandpaste
    SOURCES ${_crt}/tst_copyandpaste.cpp
    LIBS vmx_chatrichtext_core XVFB)
endif()
