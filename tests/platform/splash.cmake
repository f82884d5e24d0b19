# The splash screen and the About box, built from their own sources so that
# they are tested without the rest of the application.
function(zandrel_app_class_test name class)
    add_executable(test_${name} ${CMAKE_CURRENT_LIST_DIR}/test_${name}.cpp
                   ${PROJECT_SOURCE_DIR}/app/${class}.cpp ${PROJECT_SOURCE_DIR}/app/${class}.h)
    target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/app)
    target_link_libraries(test_${name} PRIVATE zandrel_platform zandrel_images Qt6::Test)
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endfunction()

zandrel_app_class_test(splash SplashWnd)
zandrel_app_class_test(about AboutDlg)
