# The hardening Debian builds its own programs with (dpkg-buildflags with hardening=+all), for
# the Linux builds: stack protector, format checks, fortified C library calls, and a read-only
# relocation table bound at start-up. GCC on Debian makes position-independent executables by
# default. Builds with sanitizers or fuzzers keep their own instrumentation instead.
if(CMAKE_SYSTEM_NAME STREQUAL "Linux" AND NOT SHELL_SANITIZE AND NOT SHELL_BUILD_FUZZERS)
  add_compile_options(-fstack-protector-strong -Wformat -Werror=format-security)
  # Fortification needs the optimiser: an unoptimised build would only warn that it is ignored.
  add_compile_definitions($<$<NOT:$<CONFIG:Debug>>:_FORTIFY_SOURCE=2>)
  add_link_options(LINKER:-z,relro LINKER:-z,now)
endif()
