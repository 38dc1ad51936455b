# bridge tests
orlith_unit_test(page_json_test unit/bridge/page_json_test.cpp)
orlith_unit_test(ipc_request_test unit/bridge/ipc_request_test.cpp)
orlith_unit_test(posted_message_test unit/bridge/posted_message_test.cpp)
orlith_unit_test(message_answer_test unit/bridge/message_answer_test.cpp)
orlith_unit_test(invoke_key_check_test unit/bridge/invoke_key_check_test.cpp)
orlith_unit_test(channel_data_queue_test unit/bridge/channel_data_queue_test.cpp)
