#pragma once
// Pieces of the URL parser that stand on their own: percent-encoding and host parsing.
// Internal to src/base/url*.cpp; the rest of the shell goes through Url.
#include <string>
#include <string_view>

#include "base/error.hpp"

namespace orlith::url_detail {

// Each set contains the one before it, so a wider set is a plain superset check.
enum class EncodeSet { kC0Control, kFragment, kQuery, kSpecialQuery, kPath, kUserinfo };

bool in_encode_set(unsigned char c, EncodeSet set);
// Appends `c`, or its "%XX" form when it belongs to `set`. Bytes at or above 0x80 always belong,
// so well-formed UTF-8 comes out as its percent-encoded bytes and the result stays ASCII.
void append_encoded(std::string& out, unsigned char c, EncodeSet set);

// Parses the host text between the authority's userinfo and port. `special` selects the domain
// rules (IPv4 forms, lowercasing, forbidden code points); otherwise the host is opaque. Returns
// the serialised host, brackets included for IPv6.
Result<std::string> parse_host(std::string_view input, bool special);

}  // namespace orlith::url_detail
