# One line per libFuzzer target; see CMakeLists.txt.
orlith_fuzzer(url_fuzz url_fuzz.cpp)
orlith_fuzzer(path_fuzz path_fuzz.cpp)
orlith_fuzzer(accelerator_fuzz accelerator_fuzz.cpp)
