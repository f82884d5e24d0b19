# The splash screen and the About box, built from their own sources so that
# they are tested without the rest of the application.
function(zandrel_app_class_test name class)
    zandrel_test(${name} LINK zandrel_platform zandrel_images Qt6::Test TIMEOUT 60 OFFSCREEN
                 SOURCES ${CMAKE_CURRENT_LIST_DIR}/test_${name}.cpp
                         ${PROJECT_SOURCE_DIR}/app/${class}.cpp ${PROJECT_SOURCE_DIR}/app/${class}.h)
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
endfunction()

zandrel_app_class_test(splash SplashWnd)
zandrel_app_class_test(about AboutDlg)
