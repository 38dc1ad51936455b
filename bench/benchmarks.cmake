orlith_benchmark(access_bench access_bench.cpp)
orlith_benchmark(bridge_bench bridge_bench.cpp)

# The real round trip in the GTK shell; run by bench/roundtrip/run_roundtrip.py under Xvfb.
if(SHELL_PLATFORM STREQUAL "gtk")
  add_executable(orlith-roundtrip-bench roundtrip/roundtrip_main.cpp)
  target_link_libraries(orlith-roundtrip-bench PRIVATE orlith_platform_gtk orlith_site_stand_in orlith_warnings)
endif()
