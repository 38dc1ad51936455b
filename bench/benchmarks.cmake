orlith_benchmark(access_bench access_bench.cpp)
orlith_benchmark(bridge_bench bridge_bench.cpp)

# The real round trip in the GTK shell, and the same bare exchanges in a standalone WebKitGTK
# program with no shell code as an outside reference; run by bench/roundtrip/run_roundtrip.py
# under Xvfb.
if(SHELL_PLATFORM STREQUAL "gtk")
  add_executable(orlith-roundtrip-bench roundtrip/roundtrip_main.cpp roundtrip/bare_exchanges.cpp)
  target_link_libraries(orlith-roundtrip-bench PRIVATE orlith_platform_gtk orlith_site_stand_in orlith_warnings)
  add_executable(bare-webkitgtk-roundtrip roundtrip/bare_webkitgtk_main.cpp roundtrip/bare_exchanges.cpp)
  target_link_libraries(bare-webkitgtk-roundtrip PRIVATE PkgConfig::GTK3 PkgConfig::WEBKITGTK orlith_warnings)
endif()
