orlith_benchmark(access_bench access_bench.cpp)
orlith_benchmark(bridge_bench bridge_bench.cpp)
