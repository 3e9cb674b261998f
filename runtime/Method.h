// A method reference: a routine and the object it is called on, as two plain pointers.
//
// Used for hooks that are called once per tick or per buffer on the audio thread, where a
// std::function could allocate. It counts as set when its routine is set.
#pragma once

template <typename... Args>
struct TMethod {
  using TCode = void (*)(void* Self, Args... args);

  TCode Code = nullptr;
  void* Data = nullptr;

  explicit operator bool() const { return Code != nullptr; }
  void operator()(Args... args) const { Code(Data, args...); }

  // TMethod<...>::Of<&TClass::Member>(&Object) binds a member function without any allocation.
  template <auto Member, typename TClass>
  static TMethod Of(TClass* Object) {
    return {[](void* Self, Args... args) { (static_cast<TClass*>(Self)->*Member)(args...); },
            Object};
  }
};
