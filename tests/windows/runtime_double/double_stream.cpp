/*
 * Puts a thin counted object around a system memory stream and drains such streams back into a
 * string. make_memory_stream builds the inner stream and wraps it. From then on the wrapper passes
 * the stream calls straight to the inner one, so position and content live there alone. Clone is
 * the exception, since its result has to be wrapped again. read_to_end takes any IStream and moves
 * its position, so a caller that shares the stream finds it at the end afterwards.
 */
#include "double_stream.hpp"

#include <shlwapi.h>

#include <limits>

namespace orlith::win32::testing::detail {
namespace {

// IStream has no generated stub (it is not the SDK's); this names what QueryInterface answers.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
struct StreamInterfaces : public IStream {
  using Interface = IStream;
  static bool answers(REFIID id) { return id == IID_IStream || id == IID_ISequentialStream; }
};

class CountedStream final : public Object<StreamInterfaces> {
 public:
  explicit CountedStream(ComPtr<IStream> inner) : m_inner(std::move(inner)) {}

  HRESULT STDMETHODCALLTYPE Read(void* into, ULONG size, ULONG* read) override {
    return m_inner->Read(into, size, read);
  }
  HRESULT STDMETHODCALLTYPE Write(const void* from, ULONG size, ULONG* written) override {
    return m_inner->Write(from, size, written);
  }
  HRESULT STDMETHODCALLTYPE Seek(LARGE_INTEGER move, DWORD origin, ULARGE_INTEGER* position) override {
    return m_inner->Seek(move, origin, position);
  }
  HRESULT STDMETHODCALLTYPE SetSize(ULARGE_INTEGER size) override { return m_inner->SetSize(size); }
  HRESULT STDMETHODCALLTYPE CopyTo(IStream* target, ULARGE_INTEGER size, ULARGE_INTEGER* read,
                                   ULARGE_INTEGER* written) override {
    return m_inner->CopyTo(target, size, read, written);
  }
  HRESULT STDMETHODCALLTYPE Commit(DWORD flags) override { return m_inner->Commit(flags); }
  HRESULT STDMETHODCALLTYPE Revert() override { return m_inner->Revert(); }
  HRESULT STDMETHODCALLTYPE LockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override {
    return m_inner->LockRegion(offset, size, type);
  }
  HRESULT STDMETHODCALLTYPE UnlockRegion(ULARGE_INTEGER offset, ULARGE_INTEGER size, DWORD type) override {
    return m_inner->UnlockRegion(offset, size, type);
  }
  HRESULT STDMETHODCALLTYPE Stat(STATSTG* stat, DWORD flags) override { return m_inner->Stat(stat, flags); }
  // A clone is a stream the double made as well, and counted the same way.
  HRESULT STDMETHODCALLTYPE Clone(IStream** out) override {
    if (!out) return E_POINTER;
    *out = nullptr;
    ComPtr<IStream> inner;
    IStream* cloned = nullptr;
    const HRESULT result = m_inner->Clone(&cloned);
    // The clone is adopted before the result is looked at, so a stream handed back along with a
    // failure is still released.
    inner = ComPtr<IStream>::adopt(cloned);
    if (FAILED(result)) return result;
    if (!inner) return E_UNEXPECTED;
    *out = new CountedStream(std::move(inner));
    return S_OK;
  }

 private:
  ~CountedStream() override = default;

  ComPtr<IStream> m_inner;
};
#pragma GCC diagnostic pop

}  // namespace

ComPtr<IStream> make_memory_stream(const std::string& bytes) {
  // The system call takes a UINT length. A body of 4294967296 bytes would be cast to 0 and give an
  // empty stream, so anything past the UINT range gets null instead.
  if (bytes.size() > std::numeric_limits<UINT>::max()) return nullptr;
  // SHCreateMemStream copies the bytes and hands over a reference of its own.
  auto inner = ComPtr<IStream>::adopt(SHCreateMemStream(reinterpret_cast<const BYTE*>(bytes.data()),
                                                    static_cast<UINT>(bytes.size())));
  if (!inner) return nullptr;
  // Adopting takes over the reference the new object starts with. Retaining it would leave one too
  // many, and the stream would never go away.
  return ComPtr<IStream>::adopt(new CountedStream(std::move(inner)));
}

std::string read_to_end(IStream* stream) {
  std::string bytes;
  if (!stream) return bytes;
  // From the start, as the runtime sends the whole content whatever the shell read of it.
  LARGE_INTEGER start{};
  stream->Seek(start, STREAM_SEEK_SET, nullptr);
  char buffer[16384];
  for (;;) {
    ULONG read = 0;
    const HRESULT result = stream->Read(buffer, sizeof buffer, &read);
    // Bytes are kept before the result is tested, so a failing read still adds what it delivered.
    // A short read does not end the loop: 20000 bytes come as 16384, then 3616, then 0.
    bytes.append(buffer, read);
    if (FAILED(result) || read == 0) break;
  }
  return bytes;
}

}  // namespace orlith::win32::testing::detail
