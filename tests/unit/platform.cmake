# platform tests
orlith_unit_test(xdg_folders_test unit/platform/xdg_folders_test.cpp)
