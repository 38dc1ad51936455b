#pragma once
// The web engine reports through handler objects: one COM interface per kind of completion or
// event, each with a single Invoke. One template serves them all. The runtime calls them on
// the UI thread from inside its own frames, so a failure in the shell's code is carried out of
// the loop instead of unwinding through the runtime.
#include <functional>
#include <utility>

#include "platform/win32/com_object.hpp"
#include "platform/win32/com_ptr.hpp"
#include "platform/win32/win32_event_loop.hpp"

namespace orlith::win32 {

template <class Interface, class... Args>
class ComHandler final : public ComObject<Interface> {
 public:
  using Body = std::function<HRESULT(Args...)>;
  ComHandler(const IID& id, Win32EventLoop& loop, Body body) : m_id(id), m_loop(loop), m_body(std::move(body)) {}

  HRESULT STDMETHODCALLTYPE Invoke(Args... args) override {
    HRESULT result = E_UNEXPECTED;
    m_loop.guarded([&] { result = m_body(args...); });
    return result;
  }

 private:
  bool answers(REFIID id) const override { return IsEqualIID(id, m_id); }

  const IID& m_id;
  Win32EventLoop& m_loop;
  Body m_body;
};

namespace detail {
template <class Interface, class Method>
struct HandlerOf;
template <class Interface, class Owner, class... Args>
struct HandlerOf<Interface, HRESULT (STDMETHODCALLTYPE Owner::*)(Args...)> {
  using Type = ComHandler<Interface, Args...>;
};
}  // namespace detail

// A handler of `Interface` whose Invoke runs `body` (callable with Invoke's own parameters).
template <class Interface, class Body>
ComPtr<Interface> make_handler(const IID& id, Win32EventLoop& loop, Body body) {
  using Handler = typename detail::HandlerOf<Interface, decltype(&Interface::Invoke)>::Type;
  return ComPtr<Interface>::adopt(new Handler(id, loop, std::move(body)));
}

}  // namespace orlith::win32
