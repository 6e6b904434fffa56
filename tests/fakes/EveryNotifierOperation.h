// Every operation of the notifier interface as one call each, taken from the
// protocol's operation rows (Protocol/Operations.h) so that no operation can be
// missed: with every argument at its default (null GUIDs, empty lists and texts,
// status 0), or with typical arguments (a GUID, a text, one entry in each list,
// success), with which every operation that sends anything sends it.
//
//   for (const auto& [name, call] : fakes::EveryNotifierOperation()) call(*notifier);
#pragma once

#include <functional>
#include <string>
#include <type_traits>
#include <utility>
#include <vector>

#include "Deck/IAssetLibraryNotifier.h"
#include "Protocol/Operations.h"

namespace fakes {

using NotifierCall = std::function<void(DK::IAssetLibraryNotifier&)>;

namespace detail {

// Deduces P from the member pointer, so one template serves every operation's signature. Each
// argument is a value-initialized object of the parameter type with const and reference removed. A
// const Guid& parameter therefore gets a null Guid{} temporary, a list gets an empty list and a
// Status gets 0.
template <class... P>
NotifierCall CallWithDefaults(void (DK::IAssetLibraryNotifier::*member)(P...)) {
  return [member](DK::IAssetLibraryNotifier& notifier) { (notifier.*member)(std::decay_t<P>{}...); };
}

// One GUID shared by every typical argument, so a typical call carries the same value as its task,
// message and asset identity.
inline const kiln::utility::Guid kTypicalGuid{"C0FFEE00-1234-4567-89AB-CDEF01234567"};
inline const kiln::UTF16String kTypicalPath = u"/media/clip.mxf";

// Picks the value at compile time by the exact decayed type. The named types are tested before the
// value_type test, so any of them that also has a value_type still gets its own value rather than
// a list of one.
template <class T>
T Typical() {
  using Guid = kiln::utility::Guid;
  if constexpr (std::is_same_v<T, Guid>) {
    return kTypicalGuid;
  } else if constexpr (std::is_same_v<T, kiln::UTF16String>) {
    return kTypicalPath;
  } else if constexpr (std::is_same_v<T, bool>) {
    return true;
  } else if constexpr (std::is_same_v<T, DK::IAssetLibraryNotifier::Status>) {
    return 0;
  } else if constexpr (std::is_same_v<T, kilnmedia::TickTime>) {
    return kilnmedia::TickTime::TicksToTime(1000);
  } else if constexpr (std::is_same_v<T, DK::XMPPacket>) {
    return DK::XMPPacket(new std::string("<x:xmpmeta/>"));
  } else if constexpr (std::is_same_v<T, boost::shared_ptr<DK::AssetMediaInfo>>) {
    return DK::AssetMediaInfo::CreateMasterClipMediaInfo(kTypicalGuid, kTypicalPath, u"clip.mxf",
                                                         Typical<DK::XMPPacket>(), u"", u"", u"");
  } else if constexpr (std::is_same_v<T, boost::shared_ptr<DK::AssetItem>>) {
    return boost::shared_ptr<DK::AssetItem>(
        new DK::AssetItem(DK::kAssetMediaType_MasterClip, kTypicalPath, kTypicalGuid, Guid(), kTypicalGuid, u"clip",
                          u"", Typical<kilnmedia::TickTime>(), Typical<kilnmedia::TickTime>(), Guid(), Guid(), u""));
  } else if constexpr (std::is_same_v<T, boost::shared_ptr<DK::ActionResult>>) {
    return boost::shared_ptr<DK::ActionResult>(new DK::ActionResult{kTypicalGuid, kTypicalPath, 0, u"", u"", u""});
  } else if constexpr (std::is_same_v<T, boost::shared_ptr<DK::IngestItem>>) {
    return boost::shared_ptr<DK::IngestItem>(new DK::IngestItem{kTypicalPath, u"clip"});
  } else if constexpr (std::is_same_v<T, DK::RoughCutClipList>) {
    DK::RoughCutClipList clips;
    // The clip's identity is the text form of kTypicalGuid, and both of its times are the same
    // typical time.
    clips.clips.push_back({kTypicalGuid.AsString(), kTypicalPath, u"clip", 0, Typical<kilnmedia::TickTime>(),
                           Typical<kilnmedia::TickTime>()});
    return clips;
  } else if constexpr (requires { typename T::value_type; }) {
    return {Typical<typename T::value_type>()};  // a list of one
  } else {
    return T{};
  }
}

// Typical runs inside the lambda, so each invocation builds fresh objects and no call reuses
// another call's shared pointers.
template <class... P>
NotifierCall CallWithTypicalArguments(void (DK::IAssetLibraryNotifier::*member)(P...)) {
  return [member](DK::IAssetLibraryNotifier& notifier) { (notifier.*member)(Typical<std::decay_t<P>>()...); };
}

// MakeCall is a generic callable because ForEachOperation hands over member pointers of different
// types. The pairs keep the order in which the rows are visited.
template <class MakeCall>
std::vector<std::pair<std::string, NotifierCall>> CallsOfEveryOperation(MakeCall make) {
  std::vector<std::pair<std::string, NotifierCall>> calls;
  AC::protocol::ForEachOperation(
      [&](const auto& row, auto member) { calls.emplace_back(std::string(row.name), make(member)); });
  return calls;
}

}  // namespace detail

inline const std::vector<std::pair<std::string, NotifierCall>>& EveryNotifierOperation() {
  // Built on the first call and then shared by every later caller.
  static const auto sCalls =
      detail::CallsOfEveryOperation([](auto member) { return detail::CallWithDefaults(member); });
  return sCalls;
}

inline const std::vector<std::pair<std::string, NotifierCall>>& EveryNotifierOperationWithTypicalArguments() {
  static const auto sCalls =
      detail::CallsOfEveryOperation([](auto member) { return detail::CallWithTypicalArguments(member); });
  return sCalls;
}

}  // namespace fakes
