# base tests
orlith_unit_test(url_test unit/base/url_test.cpp)
orlith_unit_test(small_codecs_test unit/base/small_codecs_test.cpp)
orlith_unit_test(worker_pool_test unit/base/worker_pool_test.cpp)
orlith_unit_test(json_text_test unit/base/json_text_test.cpp)
