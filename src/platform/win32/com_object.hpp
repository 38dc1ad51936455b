#pragma once
// The IUnknown part of the shell's own COM objects (handlers, drop targets, option sets): a
// thread-safe reference count, deletion on the last Release, and QueryInterface answering
// IUnknown and what `answers` names. Objects are deleted through this class, never through the
// interface, which has no virtual destructor by design.
#include <unknwn.h>

#include <atomic>

namespace orlith::win32 {

#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"
template <class Interface>
class ComObject : public Interface {
 public:
  ComObject(const ComObject&) = delete;
  ComObject& operator=(const ComObject&) = delete;

  HRESULT STDMETHODCALLTYPE QueryInterface(REFIID id, void** out) override {
    if (!out) return E_POINTER;
    if (IsEqualIID(id, IID_IUnknown) || answers(id)) {
      *out = static_cast<Interface*>(this);
      this->AddRef();
      return S_OK;
    }
    *out = nullptr;
    return E_NOINTERFACE;
  }
  ULONG STDMETHODCALLTYPE AddRef() override { return ++m_references; }
  ULONG STDMETHODCALLTYPE Release() override {
    const ULONG left = --m_references;
    if (left == 0) delete this;
    return left;
  }

 protected:
  ComObject() = default;
  virtual ~ComObject() = default;
  // Whether the object has the interface `id` (besides IUnknown).
  virtual bool answers(REFIID id) const = 0;

 private:
  std::atomic<ULONG> m_references{1};
};
#pragma GCC diagnostic pop

}  // namespace orlith::win32
