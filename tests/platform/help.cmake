# The help window, its pages and the context-help mode.
foreach(name help contexthelp)
    add_executable(test_${name} ${CMAKE_CURRENT_LIST_DIR}/test_${name}.cpp)
    target_link_libraries(test_${name} PRIVATE zandrel_platform zandrel_images Qt6::Test)
    add_test(NAME ${name} COMMAND test_${name})
    set_tests_properties(${name} PROPERTIES ENVIRONMENT "QT_QPA_PLATFORM=offscreen")
endforeach()
