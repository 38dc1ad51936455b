#pragma once
// The shell's own scheme. It would serve the application's packed front-end files; this product
// packs none (its pages come from the platform's site), so every request fails with 500.
#include <string>

#include "platform/web_engine.hpp"

namespace orlith {

HttpResponse answer_shell_scheme(const HttpRequest& request, const std::string& window_origin);

}  // namespace orlith
