# identity tests
orlith_unit_test(default_window_icon_test unit/identity/default_window_icon_test.cpp)
target_link_libraries(default_window_icon_test PRIVATE orlith_png_decode ZLIB::ZLIB)
