# app tests
orlith_unit_test(events_test unit/app/events_test.cpp)
orlith_unit_test(channel_test unit/app/channel_test.cpp)
orlith_unit_test(posted_call_test unit/app/posted_call_test.cpp)
orlith_unit_test(document_end_test unit/app/document_end_test.cpp)
orlith_unit_test(hostile_origin_test unit/app/hostile_origin_test.cpp)
