# config tests
orlith_unit_test(shell_config_test unit/config/shell_config_test.cpp)
