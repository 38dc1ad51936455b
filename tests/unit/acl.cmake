# acl tests
orlith_unit_test(glob_pattern_test unit/acl/glob_pattern_test.cpp)
orlith_unit_test(url_pattern_test unit/acl/url_pattern_test.cpp)
orlith_unit_test(permission_catalogue_test unit/acl/permission_catalogue_test.cpp)
orlith_unit_test(resolved_table_test unit/acl/resolved_table_test.cpp)
orlith_unit_test(access_decision_test unit/acl/access_decision_test.cpp)
orlith_unit_test(command_route_test unit/acl/command_route_test.cpp)
