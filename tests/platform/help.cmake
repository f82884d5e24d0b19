# The help window, its pages and the context-help mode.
foreach(name help contexthelp)
    zandrel_test(${name} LINK zandrel_platform zandrel_images Qt6::Test TIMEOUT 60 OFFSCREEN)
endforeach()
