# commands tests
orlith_unit_test(path_rules_test unit/commands/path_rules_test.cpp)
orlith_unit_test(accelerator_test unit/commands/accelerator_test.cpp)
