orlith_benchmark(access_bench access_bench.cpp)
