# The GTK backend's pure pieces; built only with the gtk backend.
orlith_unit_test(gtk_accelerator_test unit/gtk/gtk_accelerator_test.cpp)
target_link_libraries(gtk_accelerator_test PRIVATE orlith_platform_gtk PkgConfig::GTK3)
orlith_unit_test(wkg_downloads_test unit/gtk/wkg_downloads_test.cpp)
target_link_libraries(wkg_downloads_test PRIVATE orlith_platform_gtk PkgConfig::GTK3 PkgConfig::WEBKITGTK)
orlith_unit_test(wkg_load_failures_test unit/gtk/wkg_load_failures_test.cpp)
target_link_libraries(wkg_load_failures_test PRIVATE orlith_platform_gtk PkgConfig::GTK3 PkgConfig::WEBKITGTK)
