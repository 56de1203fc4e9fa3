#pragma once
// The C++20 coroutine support types under one name. Some C++ libraries (the web build's among
// them) ship them only as <experimental/coroutine>, which their compiler also accepts for C++20
// coroutines; code uses vorn::coro:: and never names either header itself.

#if __has_include(<coroutine>)
#include <coroutine>
namespace vorn::coro {
using std::coroutine_handle;
using std::suspend_always;
using std::suspend_never;
} // namespace vorn::coro
#else
#include <experimental/coroutine>
namespace vorn::coro {
using std::experimental::coroutine_handle;
using std::experimental::suspend_always;
using std::experimental::suspend_never;
} // namespace vorn::coro
#endif
