# One line per libFuzzer target; see CMakeLists.txt.
orlith_fuzzer(url_fuzz url_fuzz.cpp)
orlith_fuzzer(path_fuzz path_fuzz.cpp)
orlith_fuzzer(accelerator_fuzz accelerator_fuzz.cpp)
orlith_fuzzer(command_key_fuzz command_key_fuzz.cpp)
orlith_fuzzer(url_pattern_fuzz url_pattern_fuzz.cpp)
orlith_fuzzer(ipc_request_fuzz ipc_request_fuzz.cpp)
orlith_fuzzer(posted_message_fuzz posted_message_fuzz.cpp)
