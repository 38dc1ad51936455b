target_sources(orlith_core PRIVATE
  commands/resources/resource_table.cpp
  commands/path/path_rules.cpp
  commands/path/windows_path_rules.cpp
  commands/path/posix_path_rules.cpp
  commands/menu/accelerator.cpp
)
