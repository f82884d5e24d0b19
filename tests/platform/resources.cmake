# The compiled-in resources: lists, templates, menus, strings and pictures.
zandrel_test(resources LINK zandrel_res zandrel_images Qt6::Gui Qt6::Test TIMEOUT 60)
