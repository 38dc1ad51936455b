#pragma once
// The string literals of C++ source text, as the compiler reads them: escapes resolved and
// adjacent literals joined. The drift tests look for quoted message texts among them.
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace orlith::testing {

std::vector<std::string> string_literals_in(std::string_view source);

// The literals of every .cpp and .hpp file below `folder`.
std::vector<std::string> string_literals_under(const std::filesystem::path& folder);

}  // namespace orlith::testing
