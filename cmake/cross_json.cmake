# The JSON library is header-only: a cross build takes the build machine's copy of its headers,
# through a folder of its own so no other host header is on the target's include path.
find_path(ORLITH_HOST_JSON_DIR nlohmann/json.hpp PATHS /usr/include NO_CMAKE_FIND_ROOT_PATH REQUIRED)
set(_json_shim "${CMAKE_BINARY_DIR}/cross-include")
file(MAKE_DIRECTORY "${_json_shim}")
file(CREATE_LINK "${ORLITH_HOST_JSON_DIR}/nlohmann" "${_json_shim}/nlohmann" SYMBOLIC)
add_library(nlohmann_json::nlohmann_json INTERFACE IMPORTED)
set_target_properties(nlohmann_json::nlohmann_json PROPERTIES INTERFACE_INCLUDE_DIRECTORIES "${_json_shim}"
                      INTERFACE_SYSTEM_INCLUDE_DIRECTORIES "${_json_shim}")
