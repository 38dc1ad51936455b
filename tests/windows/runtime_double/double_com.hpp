#pragma once
// The COM plumbing the runtime double's objects share: references, the shell's handlers held
// and counted, event lists with the runtime's token semantics, and a reference-counted base
// that counts the objects alive, so a test sees what the shell failed to release.
#include <WebView2.h>

#include <atomic>
#include <cstddef>
#include <string>
#include <utility>
#include <vector>

#include "platform/win32/com_object.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/task_memory_text.hpp"

namespace orlith::win32::testing::detail {

// The counters behind RuntimeDouble::live_objects and RuntimeDouble::held_handlers.
void count_object(long change);
void count_handler(long change);

// What the runtime answers on an object that is closed, or on a call the moment refuses.
inline HRESULT invalid_state() { return HRESULT_FROM_WIN32(ERROR_INVALID_STATE); }

// A handler of the shell that the double keeps (an event handler, a pending completion): one
// reference of its own, counted until it is let go.
template <class T>
class Held {
 public:
  Held() = default;
  explicit Held(T* handler) : m_handler(handler) {
    if (m_handler) {
      m_handler->AddRef();
      count_handler(+1);
    }
  }
  Held(Held&& other) noexcept : m_handler(std::exchange(other.m_handler, nullptr)) {}
  Held& operator=(Held&& other) noexcept {
    if (this != &other) {
      reset();
      m_handler = std::exchange(other.m_handler, nullptr);
    }
    return *this;
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  ~Held() { reset(); }

  T* get() const { return m_handler; }
  explicit operator bool() const { return m_handler != nullptr; }
  // Released last: the shell's Release may run code of its own that looks at the count.
  void reset() {
    if (T* handler = std::exchange(m_handler, nullptr)) {
      count_handler(-1);
      handler->Release();
    }
  }

 private:
  T* m_handler = nullptr;
};

// A token no other registration of this process has had.
EventRegistrationToken next_token();

// The handlers registered for one event, called in registration order.
template <class Handler>
class Event {
 public:
  HRESULT add(Handler* handler, EventRegistrationToken* token) {
    if (!token) return E_POINTER;
    *token = EventRegistrationToken{};
    if (!handler) return E_INVALIDARG;
    *token = next_token();
    m_entries.push_back(Entry{*token, Held<Handler>(handler)});
    return S_OK;
  }
  HRESULT remove(EventRegistrationToken token) {
    for (auto entry = m_entries.begin(); entry != m_entries.end(); ++entry) {
      if (entry->token.value == token.value) {
        // Out of the list before the release, which may call back into the double.
        Held<Handler> handler = std::move(entry->handler);
        m_entries.erase(entry);
        return S_OK;
      }
    }
    return E_INVALIDARG;
  }
  void clear() {
    std::vector<Entry> entries = std::move(m_entries);
    m_entries.clear();
  }

  // Calls the handlers registered now; one removed by an earlier handler (or by a Close) is
  // not called, one added meanwhile waits for the next time. Their results are not the
  // runtime's concern.
  template <class Sender, class Args>
  void raise(Sender* sender, Args* args) {
    std::vector<INT64> tokens;
    for (const Entry& entry : m_entries) tokens.push_back(entry.token.value);
    for (INT64 token : tokens) {
      ComPtr<Handler> handler;
      for (const Entry& entry : m_entries) {
        if (entry.token.value == token) handler = ComPtr<Handler>::retain(entry.handler.get());
      }
      if (handler) handler->Invoke(sender, args);
    }
  }

 private:
  struct Entry {
    EventRegistrationToken token;
    Held<Handler> handler;
  };
  std::vector<Entry> m_entries;
};

// A COM object of the double: one of the generated stubs (Stub<I>), counted while alive.
template <class Base>
class Object : public ComObject<Base> {
 protected:
  Object() { count_object(+1); }
  ~Object() override { count_object(-1); }

 private:
  bool answers(REFIID id) const override { return Base::answers(id); }
};

// A new object of the double, owned by the returned reference.
template <class T, class... Arguments>
ComPtr<T> make(Arguments&&... arguments) {
  return ComPtr<T>::adopt(new T(std::forward<Arguments>(arguments)...));
}

// An [out] value of a plain type.
template <class T>
HRESULT answer(T* out, T value) {
  if (!out) return E_POINTER;
  *out = value;
  return S_OK;
}

inline BOOL as_bool(bool value) { return value ? TRUE : FALSE; }
// Text the shell passed in; null is empty.
inline std::wstring text_of(LPCWSTR text) { return text ? std::wstring(text) : std::wstring(); }

// Sets each [out] pointer to null (the contract on failure); false when any is itself null.
template <class... Pointers>
bool clear_outs(Pointers**... outs) {
  const bool all = ((outs != nullptr) && ...);
  ((outs ? void(*outs = {}) : void()), ...);
  return all;
}

}  // namespace orlith::win32::testing::detail
