// What the encoder and the decoder take from the records' rows, at compile time: a
// row by its member's name, its element and attribute names as the DOM takes them,
// each record's write order as rows, and the tag that the code of a field's own is
// declared with. Everything here is constant; nothing is looked up while a message
// is written or read.
#pragma once

#include <array>
#include <cstddef>
#include <stdexcept>
#include <string_view>
#include <tuple>
#include <type_traits>

#include "Protocol/Records.h"

namespace AC::codec {

template <class Record, std::size_t Row>
inline constexpr const protocol::FieldInfo& kRowInfo = std::get<Row>(protocol::Fields<Record>::kRows).info;

// The row of the field whose member is named member; a name without a row does not
// compile where it is used as a constant.
template <class Record>
constexpr std::size_t RowOf(std::string_view member) {
  constexpr auto infos = protocol::FieldInfos<Record>();
  for (std::size_t row = 0; row < infos.size(); ++row) {
    if (infos[row].member == member) return row;
  }
  throw std::logic_error("no row for this member");
}

namespace detail {
constexpr std::size_t Length(const char* text) {
  std::size_t length = 0;
  while (text != nullptr && text[length] != '\0') ++length;
  return length;
}
// The names of the rows are ASCII: each char is its code unit.
template <std::size_t N>
constexpr std::array<char16_t, N + 1> Widen(const char* text) {
  std::array<char16_t, N + 1> wide{};
  for (std::size_t i = 0; i < N; ++i) wide[i] = static_cast<char16_t>(text[i]);
  return wide;
}
}  // namespace detail

// The row's element and attribute as XMLCh text with static storage.
template <class Record, std::size_t Row>
struct RowNames {
  static constexpr const protocol::FieldInfo& kInfo = kRowInfo<Record, Row>;
  static constexpr auto kElementText = detail::Widen<detail::Length(kInfo.xml)>(kInfo.xml);
  static constexpr auto kAttributeText = detail::Widen<detail::Length(kInfo.attribute)>(kInfo.attribute);
  static constexpr const char16_t* kElement = kElementText.data();
  static constexpr const char16_t* kAttribute = kAttributeText.data();
  static_assert(std::string_view(kInfo.xml == nullptr ? "" : kInfo.xml).find('/') == std::string_view::npos,
                "a nested element is written by code of its own");
};

// Tags the codec's own code for a row; the row must name that code.
template <class Record, std::size_t Row>
struct OwnCode {
  static_assert(!kRowInfo<Record, Row>.codec.empty(), "code of its own for a row that does not name any");
};

// Whether the row's field goes into the XML that the encoder writes, or comes out of
// the XML that the decoder reads.
constexpr bool IsWritten(const protocol::FieldInfo& info) {
  return info.direction == protocol::XmlDirection::kBoth || info.direction == protocol::XmlDirection::kWrittenOnly;
}
constexpr bool IsRead(const protocol::FieldInfo& info) {
  return info.direction == protocol::XmlDirection::kBoth || info.direction == protocol::XmlDirection::kReadOnly;
}

// Whether the record lists the order its elements are written in (kXmlWriteOrder).
template <class Record, class = void>
struct HasWriteOrder : std::false_type {};
template <class Record>
struct HasWriteOrder<Record, std::void_t<decltype(protocol::Fields<Record>::kXmlWriteOrder)>> : std::true_type {};

template <class Record>
constexpr std::size_t WrittenCount() {
  std::size_t count = 0;
  for (const protocol::FieldInfo& info : protocol::FieldInfos<Record>()) count += IsWritten(info) ? 1 : 0;
  return count;
}

// The record's write order as rows: its kXmlWriteOrder where it has one, else the
// rows' order. Each field that is written appears once.
template <class Record>
constexpr std::array<std::size_t, WrittenCount<Record>()> WriteOrderRows() {
  constexpr auto infos = protocol::FieldInfos<Record>();
  std::array<std::size_t, WrittenCount<Record>()> rows{};
  if constexpr (HasWriteOrder<Record>::value) {
    constexpr auto& order = protocol::Fields<Record>::kXmlWriteOrder;
    if (order.size() != rows.size()) throw std::logic_error("the write order misses or repeats a field");
    for (std::size_t i = 0; i < order.size(); ++i) rows[i] = RowOf<Record>(order[i]);
  } else {
    std::size_t place = 0;
    for (std::size_t row = 0; row < infos.size(); ++row) {
      if (IsWritten(infos[row])) rows[place++] = row;
    }
  }
  for (std::size_t row = 0; row < infos.size(); ++row) {
    std::size_t times = 0;
    for (std::size_t listed : rows) times += listed == row ? 1 : 0;
    if (times != (IsWritten(infos[row]) ? 1u : 0u)) throw std::logic_error("the write order misses or repeats a field");
  }
  return rows;
}
template <class Record>
inline constexpr auto kWriteOrder = WriteOrderRows<Record>();

// The names the encoder's and the decoder's code of a field's own is declared with:
// the tag of a record's row, and the row of each record by its member's name.
template <class Record, std::size_t Row>
using Own = OwnCode<Record, Row>;
using MediaInfo = protocol::AssetMediaInfoValues;
using Item = protocol::AssetItemValues;
constexpr std::size_t MessageRow(std::string_view member) { return RowOf<ACMessage>(member); }
constexpr std::size_t MediaInfoRow(std::string_view member) { return RowOf<MediaInfo>(member); }
constexpr std::size_t ItemRow(std::string_view member) { return RowOf<Item>(member); }
constexpr std::size_t ResultRow(std::string_view member) { return RowOf<DK::ActionResult>(member); }
constexpr std::size_t MinimumRow(std::string_view member) { return RowOf<MinimumMetadataInfo>(member); }

}  // namespace AC::codec
