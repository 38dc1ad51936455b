target_sources(orlith_core PRIVATE
  base/url.cpp
  base/url_parser.cpp
  base/url_host.cpp
  base/glob.cpp
  base/url_pattern.cpp
  base/semver.cpp
  base/z85.cpp
  base/worker_pool.cpp
  base/base64.cpp
  base/unicode.cpp
  base/json_quick_reader.cpp
  base/json_writer.cpp
)
