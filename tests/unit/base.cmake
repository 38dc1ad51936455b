# base tests
orlith_unit_test(url_test unit/base/url_test.cpp)
