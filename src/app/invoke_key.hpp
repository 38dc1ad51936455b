#pragma once
// The per-launch invoke key: 16 bytes from the system's cryptographic random source, written in
// Z85 as 20 characters. It lives only in memory and in the posting script; it is never logged.
#include <string>

#include "base/error.hpp"
#include "platform/os_services.hpp"

namespace orlith {

inline constexpr std::size_t kInvokeKeyLength = 20;

Result<std::string> generate_invoke_key(OsServices& os);

}  // namespace orlith
