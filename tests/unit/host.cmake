orlith_unit_test(startup_test unit/host/startup_test.cpp)
add_dependencies(startup_test orlith-headless)
