# The compiled-in resources: lists, templates, menus, strings and pictures.
add_executable(test_resources ${CMAKE_CURRENT_LIST_DIR}/test_resources.cpp)
target_link_libraries(test_resources PRIVATE zandrel_res zandrel_images Qt6::Gui Qt6::Test)
add_test(NAME resources COMMAND test_resources)
