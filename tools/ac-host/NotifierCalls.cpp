/*
 * Exposes every notifier operation by name. A table is built once from the protocol's operation
 * rows, and it pairs each name with its argument names and with a call that reads each parameter
 * from JSON and then invokes the member function. CallNotifier looks up the operation, refuses
 * arguments that are not an object or that carry a key outside the row's names, and only then
 * plays the call.
 */
#include "NotifierCalls.h"

#include <algorithm>
#include <functional>
#include <map>
#include <span>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "Protocol/Operations.h"

namespace AC::tools {
namespace {

using N = DK::IAssetLibraryNotifier;

template <class T>
T DefaultArgument() {
  // A time that is left out is invalid rather than zero, so a missing time cannot pass for a real
  // one.
  if constexpr (std::is_same_v<T, kilnmedia::TickTime>) {
    return kilnmedia::kTime_Invalid;
  } else {
    return T{};
  }
}

template <class T>
T ReadArgument(const Json& arguments, const std::string& name, const std::string& field) {
  T value = DefaultArgument<T>();
  const auto found = arguments.find(name);
  // Errors name the full path of the argument, such as "arguments.status" when the field is
  // "arguments".
  if (found != arguments.end()) FromJson(*found, field + "." + name, value);
  return value;
}

struct Binding {
  std::span<const std::string_view> parameters;
  std::function<void(N&, const Json&, const std::string&)> call;
};

// Binds a notifier operation to its row's argument names.
template <class... P, std::size_t... I>
Binding Bind(void (N::*fn)(P...), std::span<const std::string_view> names, std::index_sequence<I...>) {
  return Binding{names, [fn, names](N& notifier, const Json& arguments, const std::string& field) {
                   auto values =
                       std::make_tuple(ReadArgument<std::decay_t<P>>(arguments, std::string(names[I]), field)...);
                   (notifier.*fn)(std::get<I>(values)...);
                 }};
}

const std::map<std::string_view, Binding>& Bindings() {
  static const std::map<std::string_view, Binding> sBindings = [] {
    std::map<std::string_view, Binding> bindings;
    // The template lambda deduces the parameter types P from each operation's member pointer, so
    // one table covers operations of any signature.
    protocol::ForEachOperation([&]<class... P>(const protocol::Operation& row, void (N::*fn)(P...)) {
      bindings.emplace(row.name, Bind(fn, protocol::Set(row.arguments), std::index_sequence_for<P...>()));
    });
    return bindings;
  }();
  return sBindings;
}

}  // namespace

void CallNotifier(DK::IAssetLibraryNotifier& notifier, const std::string& operation, const Json& arguments,
                  const std::string& field) {
  const auto found = Bindings().find(operation);
  if (found == Bindings().end()) {
    throw JsonFieldError("operation", "unknown notifier operation \"" + operation + "\"");
  }
  const Binding& binding = found->second;
  if (!arguments.is_object()) throw JsonFieldError(field, "expected an object of arguments");
  // Every key is checked before the call, so a refused call has no effect on the notifier.
  for (const auto& [argument, value] : arguments.items()) {
    if (std::find(binding.parameters.begin(), binding.parameters.end(), argument) == binding.parameters.end()) {
      throw JsonFieldError(field + "." + argument, "not a parameter of " + operation);
    }
  }
  binding.call(notifier, arguments, field);
}

}  // namespace AC::tools
