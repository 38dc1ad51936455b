# platform tests
orlith_unit_test(xdg_folders_test unit/platform/xdg_folders_test.cpp)
orlith_unit_test(download_names_test unit/platform/download_names_test.cpp)
orlith_unit_test(renderer_restarts_test unit/platform/renderer_restarts_test.cpp)
orlith_unit_test(shell_pages_test unit/platform/shell_pages_test.cpp)
