# Tests of the improved widget kit and the server banner.
set(_w ${CMAKE_CURRENT_LIST_DIR})
foreach(t IN ITEMS tst_improvedwidget tst_improvedtabs tst_textedits tst_lineedits tst_itemviews tst_smallwidgets
                   tst_banner)
  vmx_add_qtest(NAME ${t} SOURCES ${_w}/${t}.cpp ${_w}/widgettestenv.h ${_w}/../testsupport/httpimageserver.h
    LIBS vmx_uifoundation Qt6::Widgets Qt6::Network)
  if(TARGET ${t})
    # The local web server is shared with other folders' tests.
    target_include_directories(${t} PRIVATE ${_w}/../testsupport)
  endif()
endforeach()

# The gallery shows every widget of the kit in one window, checks its
# layout and saves a screenshot; it runs under a real X server.
if(VMX_BUILD_TESTS AND NOT VMX_FUZZ AND VMX_HAVE_QT AND EXISTS ${_w}/widget_gallery.cpp)
  add_executable(widget_gallery ${_w}/widget_gallery.cpp ${_w}/widgettestenv.h)
  set_target_properties(widget_gallery PROPERTIES AUTOMOC ON)
  target_link_libraries(widget_gallery PRIVATE vmx_uifoundation Qt6::Widgets Qt6::Test)
  vmx_add_qtest(NAME tst_widget_gallery SOURCES ${_w}/tst_widget_gallery.cpp
    LIBS Qt6::Gui XVFB ENV VMX_WIDGET_GALLERY=$<TARGET_FILE:widget_gallery>)
  add_dependencies(tst_widget_gallery widget_gallery)
endif()
