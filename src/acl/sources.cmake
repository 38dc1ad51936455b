target_sources(orlith_core PRIVATE
  acl/permission_catalogue.cpp
  acl/capability.cpp
  acl/grant_context.cpp
  acl/resolved_table.cpp
  acl/access_authority.cpp
)
