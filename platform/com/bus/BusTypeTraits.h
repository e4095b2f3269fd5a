#pragma once

// What kind of bus value a C++ type stands for, shared by the code that measures an answer
// for the wire (BusReplyLimit.h) and the code that writes it into a reply file (ReplyFile.h).

#include <sdbus-c++/Types.h>

#include <map>
#include <tuple>
#include <type_traits>
#include <vector>

namespace platform::com::bus::traits {

template <class T>
struct IsVector : std::false_type {};
template <class T, class A>
struct IsVector<std::vector<T, A>> : std::true_type {};

template <class T>
struct IsMap : std::false_type {};
template <class K, class V, class C, class A>
struct IsMap<std::map<K, V, C, A>> : std::true_type {};

template <class T>
struct IsTuple : std::false_type {};
template <class... T>
struct IsTuple<std::tuple<T...>> : std::true_type {};

// The members of a struct, as a tuple of the same types.
template <class T>
struct TupleOf;
template <class... T>
struct TupleOf<sdbus::Struct<T...>> {
    using type = std::tuple<T...>;
};
template <class... T>
struct TupleOf<std::tuple<T...>> {
    using type = std::tuple<T...>;
};
template <class T>
using AsTuple = typename TupleOf<T>::type;

}  // namespace platform::com::bus::traits
