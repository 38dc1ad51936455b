#pragma once
// The body of a page's request as the runtime hands it over: a memory stream. The system's
// (SHCreateMemStream) does the work; the double's own object around it is counted with the
// double's other objects, so a stream the shell keeps shows up as a leak.
#include <objidl.h>

#include <string>

#include "double_com.hpp"

namespace orlith::win32::testing::detail {

// A stream over a copy of `bytes`, positioned at the start; null when the system has no memory.
ComPtr<IStream> make_memory_stream(const std::string& bytes);

// Everything from the start of `stream` to its end; empty for no stream.
std::string read_to_end(IStream* stream);

}  // namespace orlith::win32::testing::detail
