# The GTK backend's pure pieces; built only with the gtk backend.
orlith_unit_test(gtk_accelerator_test unit/gtk/gtk_accelerator_test.cpp)
target_link_libraries(gtk_accelerator_test PRIVATE orlith_platform_gtk PkgConfig::GTK3)
