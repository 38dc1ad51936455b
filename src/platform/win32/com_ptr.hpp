#pragma once
// An owning reference to a COM object: Release on the way out, AddRef on copy. The SDK comes
// without the system's smart pointers, and a leaked reference keeps the web engine's objects
// (and its processes) alive past the window.
#include <unknwn.h>

#include <cstddef>
#include <utility>

namespace orlith::win32 {

template <class T>
class ComPtr {
 public:
  ComPtr() = default;
  ComPtr(std::nullptr_t) {}
  ComPtr(const ComPtr& other) : m_object(other.m_object) {
    if (m_object) m_object->AddRef();
  }
  ComPtr(ComPtr&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
  ComPtr& operator=(ComPtr other) noexcept {
    std::swap(m_object, other.m_object);
    return *this;
  }
  ~ComPtr() { reset(); }

  // Takes over a reference the caller owns (a new object, an [out] parameter).
  static ComPtr adopt(T* object) {
    ComPtr pointer;
    pointer.m_object = object;
    return pointer;
  }
  // Adds a reference of its own (an object lent for the length of a call).
  static ComPtr retain(T* object) {
    if (object) object->AddRef();
    return adopt(object);
  }

  T* get() const { return m_object; }
  T* operator->() const { return m_object; }
  explicit operator bool() const { return m_object != nullptr; }

  // For an [out] parameter: lets go of the current object first.
  T** put() {
    reset();
    return &m_object;
  }
  void reset() {
    if (T* object = std::exchange(m_object, nullptr)) object->Release();
  }
  // A new reference for an [out] parameter (null when there is no object).
  template <class Out>
  HRESULT copy_to(Out** out) const {
    if (!out) return E_POINTER;
    *out = m_object;
    if (m_object) m_object->AddRef();
    return S_OK;
  }

  // The object's interface `U` (identified by `id`), or null when it has none.
  template <class U>
  ComPtr<U> query(const IID& id) const {
    ComPtr<U> other;
    if (m_object) m_object->QueryInterface(id, reinterpret_cast<void**>(other.put()));
    return other;
  }

 private:
  T* m_object = nullptr;
};

}  // namespace orlith::win32
