# window tests
orlith_unit_test(page_rules_test unit/window/page_rules_test.cpp)
orlith_unit_test(script_list_test unit/window/script_list_test.cpp)
orlith_unit_test(document_origins_test unit/window/document_origins_test.cpp)
