#pragma once
// A small bind facility: a member function of an object with values bound to
// its parameters after the first, called later with the first one.
//
//   auto b = VMXBindings::bind(dialog, &Dialog::onAnswer, channelID, name);
//   b(data);  // dialog->onAnswer(data, channelID, name)
//
// Bound values are stored by value (a `const QString&` parameter keeps a
// QString) and converted to the declared parameter type at the call.

#include <functional>
#include <tuple>
#include <type_traits>
#include <utility>

namespace VMXBindings {

// Marks the parameter that receives the call's argument.
template <int N>
struct Placeholder {};

// A target object and one of its member functions with the parameters A...;
// any result is ignored.
template <typename T, typename... A>
class Mem_fun_t {
public:
    template <typename R>
    Mem_fun_t(T* object, R (T::*function)(A...))
        : m_object(object), m_call([function](T* o, A... a) { (o->*function)(std::forward<A>(a)...); })
    {
    }
    template <typename... V>
    void operator()(V&&... v) const
    {
        m_call(m_object, std::forward<V>(v)...);
    }
    T* object() const { return m_object; }

private:
    T* m_object;
    std::function<void(T*, A...)> m_call;
};

template <typename T, typename A1> using Mem_fun1_t = Mem_fun_t<T, A1>;
template <typename T, typename A1, typename A2> using Mem_fun2_t = Mem_fun_t<T, A1, A2>;
template <typename T, typename A1, typename A2, typename A3> using Mem_fun3_t = Mem_fun_t<T, A1, A2, A3>;
template <typename T, typename A1, typename A2, typename A3, typename A4>
using Mem_fun4_t = Mem_fun_t<T, A1, A2, A3, A4>;
template <typename T, typename A1, typename A2, typename A3, typename A4, typename A5>
using Mem_fun5_t = Mem_fun_t<T, A1, A2, A3, A4, A5>;
template <typename T, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6>
using Mem_fun6_t = Mem_fun_t<T, A1, A2, A3, A4, A5, A6>;
template <typename T, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6, typename A7>
using Mem_fun7_t = Mem_fun_t<T, A1, A2, A3, A4, A5, A6, A7>;
template <typename T, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6, typename A7,
          typename A8>
using Mem_fun8_t = Mem_fun_t<T, A1, A2, A3, A4, A5, A6, A7, A8>;
template <typename T, typename A1, typename A2, typename A3, typename A4, typename A5, typename A6, typename A7,
          typename A8, typename A9>
using Mem_fun9_t = Mem_fun_t<T, A1, A2, A3, A4, A5, A6, A7, A8, A9>;

// The values for parameters 2..N; parameter 1 is the placeholder.
template <typename P1, typename... P>
struct List {
    static_assert(std::is_same_v<P1, Placeholder<1>>, "the first parameter receives the call's argument");
    std::tuple<P...> values;
};

template <typename P1> using List1 = List<P1>;
template <typename P1, typename P2> using List2 = List<P1, P2>;
template <typename P1, typename P2, typename P3> using List3 = List<P1, P2, P3>;
template <typename P1, typename P2, typename P3, typename P4> using List4 = List<P1, P2, P3, P4>;
template <typename P1, typename P2, typename P3, typename P4, typename P5> using List5 = List<P1, P2, P3, P4, P5>;
template <typename P1, typename P2, typename P3, typename P4, typename P5, typename P6>
using List6 = List<P1, P2, P3, P4, P5, P6>;
template <typename P1, typename P2, typename P3, typename P4, typename P5, typename P6, typename P7>
using List7 = List<P1, P2, P3, P4, P5, P6, P7>;
template <typename P1, typename P2, typename P3, typename P4, typename P5, typename P6, typename P7, typename P8>
using List8 = List<P1, P2, P3, P4, P5, P6, P7, P8>;
template <typename P1, typename P2, typename P3, typename P4, typename P5, typename P6, typename P7, typename P8,
          typename P9>
using List9 = List<P1, P2, P3, P4, P5, P6, P7, P8, P9>;

// One member-function holder and its bound values.
template <typename F, typename L>
class Binder {
public:
    Binder(F f, L l) : m_f(std::move(f)), m_l(std::move(l)) {}

    template <typename X>
    void operator()(const X& x) const
    {
        const X copy = x;
        std::apply([&](const auto&... v) { m_f(copy, v...); }, m_l.values);
    }

private:
    F m_f;
    L m_l;
};

// The value a bound parameter keeps: references and constness dropped.
template <typename A>
using Stored = std::remove_cv_t<std::remove_reference_t<A>>;

template <typename T, typename R, typename A1, typename... A, typename... V>
auto bind(T* object, R (T::*function)(A1, A...), V&&... values)
{
    static_assert(sizeof...(A) == sizeof...(V), "one value for every parameter after the first");
    static_assert(sizeof...(A) <= 8, "at most nine parameters");
    using F = Mem_fun_t<T, A1, A...>;
    using L = List<Placeholder<1>, Stored<A>...>;
    return Binder<F, L>(F(object, function), L{std::tuple<Stored<A>...>(std::forward<V>(values)...)});
}

}  // namespace VMXBindings
