// Every field of every record that message XML carries both ways, set to a value of
// its own that is not its default, comes back from the encoder through the decoder.
// The fields come from the protocol's description, so a field added there and left
// out of the encoder or the decoder fails here, whatever the hand-written tests say.
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "AC/ACMessageEncoder.h"
#include "CodecTestSupport.h"
#include "MessageEquality.h"
#include "Protocol/Records.h"

namespace {

namespace protocol = AC::protocol;
using kiln::UTF16String;
using kiln::utility::Guid;

// Values of their own: each call gives another text, GUID or number.
class DistinctValues {
 public:
  template <class Record>
  void Fill(Record& record, int depth = 0) {
    protocol::ForEachField<Record>([&](const protocol::FieldInfo& info, auto member) {
      if (info.direction != protocol::XmlDirection::kBoth) return;
      Set(info, record.*member, depth);
    });
  }

 private:
  int Next() { return ++mCount; }

  void Set(const protocol::FieldInfo& info, UTF16String& value, int) {
    // Markup in the escaped forms, so that the escaping is carried as well.
    const std::u16string n = kiln::utility::UTF8to16(std::to_string(Next()));
    value = info.form == protocol::XmlForm::kEscapedText ? u"<v a=\"" + n + u"\">&amp;</v>" : u"value " + n;
  }
  void Set(const protocol::FieldInfo&, Guid& value, int) {
    char text[40];
    std::snprintf(text, sizeof text, "0000%04X-1111-4222-8333-444455556666", Next());
    value = Guid(kiln::utility::UTF8to16(text));
  }
  void Set(const protocol::FieldInfo& info, std::int32_t& value, int) {
    const int n = Next();
    switch (info.form) {
      case protocol::XmlForm::kTriState:
        value = AC::kACMessage_True;
        break;
      case protocol::XmlForm::kStatusCode:
        value = static_cast<std::int32_t>(0x80000000u);
        break;
      case protocol::XmlForm::kMediaType:
        value = 1 + n % 4;
        break;
      default:
        value = n;
    }
  }
  void Set(const protocol::FieldInfo&, bool& value, int) { value = true; }
  void Set(const protocol::FieldInfo&, kilnmedia::TickTime& value, int) {
    value = kilnmedia::TickTime::TicksToTime(std::int64_t{1000} * Next());
  }
  void Set(const protocol::FieldInfo&, DK::XMPPacket& value, int) {
    value.reset(new std::string("<x:xmpmeta n=\"" + std::to_string(Next()) + "\"/>"));
  }
  void Set(const protocol::FieldInfo& info, std::set<UTF16String>& value, int depth) {
    UTF16String entry;
    Set(info, entry, depth);
    value.insert(entry);
  }
  void Set(const protocol::FieldInfo&, std::map<UTF16String, UTF16String>& value, int) {
    const std::u16string n = kiln::utility::UTF8to16(std::to_string(Next()));
    value[u"property" + n] = u"value " + n;
  }
  template <class T>
  void Set(const protocol::FieldInfo& info, std::list<T>& value, int depth) {
    // One level of sub-items is enough to show that the list is carried.
    if (depth > 0) return;
    T entry{};
    Set(info, entry, depth + 1);
    value.push_back(entry);
  }
  void Set(const protocol::FieldInfo&, boost::shared_ptr<DK::AssetMediaInfo>& value, int depth) {
    protocol::AssetMediaInfoValues values;
    Fill(values, depth);
    value = values.Make();
  }
  void Set(const protocol::FieldInfo&, boost::shared_ptr<DK::AssetItem>& value, int depth) {
    protocol::AssetItemValues values;
    Fill(values, depth);
    value = values.Make();
  }
  template <class T>
  void Set(const protocol::FieldInfo&, boost::shared_ptr<T>& value, int depth) {
    value.reset(new T());
    Fill(*value, depth);
  }
  template <class T>
  void Set(const protocol::FieldInfo&, T& value, int depth) {
    static_assert(protocol::kIsDescribed<T>, "a field type without a value of its own here");
    Fill(value, depth);
  }

  int mCount = 0;
};

// The record's fields that message XML carries both ways, the others at their defaults.
template <class Record>
void KeepCarried(Record& record);

template <class T>
void KeepCarriedIn(T&) {}
template <class T>
void KeepCarriedIn(std::list<boost::shared_ptr<T>>& list) {
  for (auto& entry : list) {
    if constexpr (protocol::kIsDescribed<T>) KeepCarried(*entry);
  }
}

template <class Record>
void KeepCarried(Record& record) {
  protocol::ForEachField<Record>([&](const protocol::FieldInfo& info, auto member) {
    if (info.direction != protocol::XmlDirection::kBoth) {
      record.*member = Record{}.*member;
    } else if constexpr (protocol::kIsDescribed<std::decay_t<decltype(record.*member)>>) {
      KeepCarried(record.*member);
    } else {
      KeepCarriedIn(record.*member);
    }
  });
}

// What the distinct values come back as: the media info's force-load flag is read
// into its pre-check, decided by the message's tri-state of its kind.
boost::shared_ptr<DK::AssetMediaInfo> AsRead(const DK::AssetMediaInfo& written, const AC::ACMessage& message) {
  protocol::AssetMediaInfoValues values = protocol::AssetMediaInfoValues::Of(written);
  values.forceLoad = DK::AssetMediaInfo::kForceLoadUndefined;
  values.needSavePreCheck =
      (values.type == DK::kAssetMediaType_MasterClip && message.mediaUseLocalFile == AC::kACMessage_True) ||
      (values.type == DK::kAssetMediaType_RoughCut && message.roughCutUseLocalFile == AC::kACMessage_True);
  return values.Make();
}

TEST(DescribedFields, EveryCarriedFieldSurvivesTheEncoderAndTheDecoder) {
  AC::ACMessage original;
  DistinctValues values;
  values.Fill(original);
  // Sub-items are read only while roughCutUseLocalFile reads false.
  original.roughCutUseLocalFile = AC::kACMessage_False;

  const UTF16String text = AC::ACMessageEncoder::EncoderACMessage(original, AC::kNotificationRoot);
  const std::optional<AC::ACMessage> decoded = codec_test::Decode(text);
  ASSERT_TRUE(decoded.has_value()) << codec_test::Narrow(text);

  AC::ACMessage expected = original;
  KeepCarried(expected);
  for (auto& info : expected.assetMediaInfoList) info = AsRead(*info, original);
  EXPECT_EQ(codec_test::Differences::Between(expected, *decoded), "") << codec_test::Narrow(text);
}

TEST(DescribedFields, TheDistinctValuesAreNotTheDefaults) {
  AC::ACMessage filled;
  DistinctValues().Fill(filled);
  protocol::ForEachField<AC::ACMessage>([&](const protocol::FieldInfo& info, auto member) {
    AC::ACMessage one;
    one.*member = filled.*member;
    const bool carried = info.direction == protocol::XmlDirection::kBoth;
    EXPECT_EQ(codec_test::Differences::Between(AC::ACMessage(), one).empty(), !carried) << info.json;
  });
}

}  // namespace
