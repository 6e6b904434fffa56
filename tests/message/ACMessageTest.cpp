// The message record: defaults, field layout, the header setter, the emptiness
// tests of the custom metadata and the exported constants.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <new>
#include <ostream>
#include <string>
#include <utility>

#include "AC/ACMessage.h"
#include "Deck/AssetModel.h"
#include "MessageTestSupport.h"

namespace {

using AC::ACMessage;
using kiln::UTF16String;
using kiln::utility::Guid;

// ---------------------------------------------------------------------------
// Defaults

struct DefaultCase {
  // Also used as the test name, so it may hold only letters, digits and underscores; nested fields
  // use an underscore in place of the dot.
  const char* field;
  // Returns true when the message holds the default for this one field.
  std::function<bool(const ACMessage&)> holdsDefault;
};

// One row per field. A field with no row here is not checked for its default.
const DefaultCase kDefaultCases[] = {
    {"browserID", [](const ACMessage& m) { return m.browserID.empty(); }},
    {"taskID", [](const ACMessage& m) { return m.taskID.IsNull(); }},
    {"msgID", [](const ACMessage& m) { return m.msgID.IsNull(); }},
    {"assetMediaInfoList", [](const ACMessage& m) { return m.assetMediaInfoList.empty(); }},
    {"assetItemList", [](const ACMessage& m) { return m.assetItemList.empty(); }},
    {"filePath", [](const ACMessage& m) { return m.filePath.empty(); }},
    {"taskItemID", [](const ACMessage& m) { return m.taskItemID.IsNull(); }},
    {"errorInfo", [](const ACMessage& m) { return m.errorInfo.empty(); }},
    {"fileContent", [](const ACMessage& m) { return m.fileContent.empty(); }},
    {"mediaUseLocalFile", [](const ACMessage& m) { return m.mediaUseLocalFile == -1; }},
    {"roughCutUseLocalFile", [](const ACMessage& m) { return m.roughCutUseLocalFile == -1; }},
    {"deleteOnDisk", [](const ACMessage& m) { return m.deleteOnDisk == -1; }},
    {"result", [](const ACMessage& m) { return m.result.empty(); }},
    {"ingestItemList", [](const ACMessage& m) { return m.ingestItemList.empty(); }},
    {"fileList", [](const ACMessage& m) { return m.fileList.empty(); }},
    {"percentage", [](const ACMessage& m) { return m.percentage == -1; }},
    {"thumbnailRequest_assetID", [](const ACMessage& m) { return m.thumbnailRequest.assetID.IsNull(); }},
    {"thumbnailRequest_clipPath", [](const ACMessage& m) { return m.thumbnailRequest.clipPath.empty(); }},
    {"thumbnailRequest_thumbPath", [](const ACMessage& m) { return m.thumbnailRequest.thumbPath.empty(); }},
    {"thumbnailRequest_startTime",
     [](const ACMessage& m) { return m.thumbnailRequest.startTime == kilnmedia::kTime_Invalid; }},
    {"allowExit", [](const ACMessage& m) { return m.allowExit == -1; }},
    {"taskIDList", [](const ACMessage& m) { return m.taskIDList.empty(); }},
    {"actionResultList", [](const ACMessage& m) { return m.actionResultList.empty(); }},
    {"commandList", [](const ACMessage& m) { return m.commandList.empty(); }},
    {"host", [](const ACMessage& m) { return m.host.empty(); }},
    {"fileInfoList", [](const ACMessage& m) { return m.fileInfoList.empty(); }},
    {"customMetadata_stringSet", [](const ACMessage& m) { return m.customMetadata.stringSet.empty(); }},
    {"customMetadata_namespaces",
     [](const ACMessage& m) { return m.customMetadata.minimumMetadata.namespaces.empty(); }},
    {"customMetadata_keywords", [](const ACMessage& m) { return m.customMetadata.minimumMetadata.keywords.empty(); }},
    {"customMetadata_storeEmptyInfo",
     [](const ACMessage& m) { return !m.customMetadata.minimumMetadata.storeEmptyInfo; }},
    {"customMetadata_IsEmpty", [](const ACMessage& m) { return m.customMetadata.IsEmpty(); }},
    {"event_eventType", [](const ACMessage& m) { return m.event.eventType.empty(); }},
    {"event_eventString", [](const ACMessage& m) { return m.event.eventString.empty(); }},
    {"event_showMessage", [](const ACMessage& m) { return !m.event.showMessage; }},
    {"unassociatedMetadataList", [](const ACMessage& m) { return m.unassociatedMetadataList.empty(); }},
    {"unassociatedMetadataValue", [](const ACMessage& m) { return m.unassociatedMetadataValue == 0; }},
};

// gtest calls this to name a parameter in failure output instead of dumping its bytes.
void PrintTo(const DefaultCase& c, std::ostream* os) { *os << c.field; }

class ACMessageDefault : public testing::TestWithParam<DefaultCase> {};

TEST_P(ACMessageDefault, OnTheStack) {
  const ACMessage message;
  EXPECT_TRUE(GetParam().holdsDefault(message));
}

// A field that the constructor forgets to set would read whatever the memory held;
// on the stack that may happen to look like the default, so the message is built
// over memory filled with a pattern that is no field's default.
TEST_P(ACMessageDefault, OverDirtyMemory) {
  // Raw storage with the message's alignment, so that placement new is valid on it.
  alignas(ACMessage) unsigned char storage[sizeof(ACMessage)];
  std::memset(storage, 0xA5, sizeof storage);
  // Placement new runs only the constructor over the dirty bytes, so any member it leaves unset
  // keeps the pattern.
  ACMessage* message = new (storage) ACMessage();
  EXPECT_TRUE(GetParam().holdsDefault(*message));
  // An object built by placement new is not destroyed automatically. The destructor is called by
  // hand to release what its members allocated.
  message->~ACMessage();
}

// The name generator uses the field name, so each failing instantiation names its field.
INSTANTIATE_TEST_SUITE_P(EveryField, ACMessageDefault, testing::ValuesIn(kDefaultCases),
                         [](const testing::TestParamInfo<DefaultCase>& info) { return std::string(info.param.field); });

TEST(ACMessageDefaults, TriStatesStartAtTheExportedNotSetValue) {
  const ACMessage message;
  // The four members that hold the exported true, false and not-set values.
  for (const std::int32_t value :
       {message.mediaUseLocalFile, message.roughCutUseLocalFile, message.deleteOnDisk, message.allowExit}) {
    EXPECT_EQ(value, AC::kACMessage_Undefine);
  }
}

TEST(ACMessageDefaults, ThumbnailRequestCountsAsNotSet) {
  const ACMessage message;
  EXPECT_TRUE(message.thumbnailRequest.clipPath.empty());
  // The default start time is the invalid marker, not zero time, so a zero start stays a request
  // that can be told apart.
  EXPECT_NE(message.thumbnailRequest.startTime, kilnmedia::TickTime::TicksToTime(0));
  EXPECT_EQ(message.thumbnailRequest.startTime, kilnmedia::kTime_Invalid);
}

// ---------------------------------------------------------------------------
// Layout: the media collection module reads messages through the same
// declaration, so the fields must stay in this order. These lists name the fields
// on purpose: they check the declaration itself, where the tests that compare two
// records go through the record's JSON form (fakes/RecordText.h).

using Offset = std::pair<const char*, std::uintptr_t>;

// Subtracts the two addresses, which works for any class type, where offsetof is only
// conditionally supported outside standard-layout types.
template <class Object, class Field>
std::uintptr_t OffsetOf(const Object& object, const Field& field) {
  return reinterpret_cast<std::uintptr_t>(&field) - reinterpret_cast<std::uintptr_t>(&object);
}

// Checks strict order only. Gaps and sizes between fields are free to change.
void ExpectAscending(std::initializer_list<Offset> offsets) {
  const Offset* previous = nullptr;
  for (const Offset& offset : offsets) {
    // The first entry has nothing before it to compare with.
    if (previous) {
      EXPECT_LT(previous->second, offset.second) << previous->first << " must come before " << offset.first;
    }
    // Points into the initializer list's backing array, which lives until this call returns.
    previous = &offset;
  }
}

// Stringizes the field name so that the failure message names both fields out of order.
#define AC_FIELD(object, field) Offset(#field, OffsetOf(object, object.field))

TEST(ACMessageLayout, MessageFieldsAreInTheFixedOrder) {
  const ACMessage m;
  ExpectAscending({AC_FIELD(m, browserID),
                   AC_FIELD(m, taskID),
                   AC_FIELD(m, msgID),
                   AC_FIELD(m, assetMediaInfoList),
                   AC_FIELD(m, assetItemList),
                   AC_FIELD(m, filePath),
                   AC_FIELD(m, taskItemID),
                   AC_FIELD(m, errorInfo),
                   AC_FIELD(m, fileContent),
                   AC_FIELD(m, mediaUseLocalFile),
                   AC_FIELD(m, roughCutUseLocalFile),
                   AC_FIELD(m, deleteOnDisk),
                   AC_FIELD(m, result),
                   AC_FIELD(m, ingestItemList),
                   AC_FIELD(m, fileList),
                   AC_FIELD(m, percentage),
                   AC_FIELD(m, thumbnailRequest),
                   AC_FIELD(m, allowExit),
                   AC_FIELD(m, taskIDList),
                   AC_FIELD(m, actionResultList),
                   AC_FIELD(m, commandList),
                   AC_FIELD(m, host),
                   AC_FIELD(m, fileInfoList),
                   AC_FIELD(m, customMetadata),
                   AC_FIELD(m, event),
                   AC_FIELD(m, unassociatedMetadataList),
                   AC_FIELD(m, unassociatedMetadataValue)});
}

// The value types nested in the message keep their own fixed order.
TEST(ACMessageLayout, ValueMembersAreInTheFixedOrder) {
  const AC::ThumbnailRequest t;
  ExpectAscending({AC_FIELD(t, assetID), AC_FIELD(t, clipPath), AC_FIELD(t, thumbPath), AC_FIELD(t, startTime)});
  const AC::CustomMetadataInfo c;
  ExpectAscending({AC_FIELD(c, stringSet), AC_FIELD(c, minimumMetadata)});
  const AC::MinimumMetadataInfo n;
  ExpectAscending({AC_FIELD(n, namespaces), AC_FIELD(n, keywords), AC_FIELD(n, storeEmptyInfo)});
  const AC::EventInfo e;
  ExpectAscending({AC_FIELD(e, eventType), AC_FIELD(e, eventString), AC_FIELD(e, showMessage)});
}

// The host record types that the message's lists point to.
TEST(ACMessageLayout, RecordsCreatedByTheDecoderAreInTheFixedOrder) {
  const DK::IngestItem i;
  ExpectAscending({AC_FIELD(i, path), AC_FIELD(i, aliasName)});
  const DK::ActionResult a;
  ExpectAscending({AC_FIELD(a, assetID), AC_FIELD(a, path), AC_FIELD(a, resultCode), AC_FIELD(a, errorMessage),
                   AC_FIELD(a, createTime), AC_FIELD(a, lastModifyTime)});
  const DK::FileInfo f;
  ExpectAscending({AC_FIELD(f, assetID), AC_FIELD(f, path), AC_FIELD(f, lastModifyTime)});
  const DK::NamespaceMetadata s;
  ExpectAscending({AC_FIELD(s, uri), AC_FIELD(s, prefix), AC_FIELD(s, properties)});
}

#undef AC_FIELD

// ---------------------------------------------------------------------------
// ACMessageHeader::Set

TEST(ACMessageHeaderSet, EachArgumentLandsInItsOwnField) {
  // Distinct task and message GUIDs: a setter that swapped them would pass with equal ones.
  const Guid task = Guid::CreateUnique();
  const Guid message = Guid::CreateUnique();
  ASSERT_NE(task, message);
  // Any text would do for the browser; only the task and message GUIDs need to differ.
  const UTF16String browser = AC::kNativeBrowserID;

  ACMessage m;
  m.Set(task, message, browser);
  EXPECT_EQ(m.browserID, browser);
  EXPECT_EQ(m.taskID, task);
  EXPECT_EQ(m.msgID, message);
}

TEST(ACMessageHeaderSet, ReplacesAnEarlierHeaderAndTouchesNothingElse) {
  ACMessage m = ac_test::MakeFilledMessage();
  // A copy taken before any Set, to show afterwards that the other fields did not move.
  const ACMessage before = m;

  const Guid task = Guid::CreateUnique();
  const Guid message = Guid::CreateUnique();
  m.Set(task, message, u"panel-two");
  EXPECT_EQ(m.browserID, u"panel-two");
  EXPECT_EQ(m.taskID, task);
  EXPECT_EQ(m.msgID, message);

  // Back to null and empty: Set assigns, it does not merge.
  m.Set(Guid(), Guid(), UTF16String());
  EXPECT_TRUE(m.browserID.empty());
  EXPECT_TRUE(m.taskID.IsNull());
  EXPECT_TRUE(m.msgID.IsNull());

  // A sample of members that Set must leave alone.
  EXPECT_EQ(m.filePath, before.filePath);
  EXPECT_EQ(m.taskItemID, before.taskItemID);
  EXPECT_EQ(m.percentage, before.percentage);
  EXPECT_EQ(m.result, before.result);
  // Container equality compares the shared pointers one by one, so this passes only if the same
  // records are still in place.
  EXPECT_EQ(m.assetItemList, before.assetItemList);
  EXPECT_EQ(m.thumbnailRequest.assetID, before.thumbnailRequest.assetID);
}

TEST(ACMessageHeaderSet, AppliesThroughTheHeaderOfAMessage) {
  ACMessage m;
  // The message binds to a header reference, so Set is called on its header part.
  AC::ACMessageHeader& header = m;
  const Guid task = Guid::CreateUnique();
  const Guid message = Guid::CreateUnique();
  header.Set(task, message, u"browser");
  EXPECT_EQ(m.taskID, task);
  EXPECT_EQ(m.msgID, message);
  EXPECT_EQ(m.browserID, u"browser");
}

// ---------------------------------------------------------------------------
// IsEmpty

struct MetadataCase {
  const char* name;
  bool withNamespace;
  bool withKeyword;
  bool storeEmptyInfo;
  bool withStringSetEntry;
  // What MinimumMetadataInfo::IsEmpty is expected to return for this row.
  bool minimumEmpty;
  // What CustomMetadataInfo::IsEmpty is expected to return for this row.
  bool customEmpty;
};

// Across the rows, storeEmptyInfo never changes either result. For example, "Nothing" and
// "OnlyStoreEmptyInfo" both expect true.
const MetadataCase kMetadataCases[] = {
    {"Nothing", false, false, false, false, true, true},
    {"OnlyStoreEmptyInfo", false, false, true, false, true, true},
    {"Namespace", true, false, false, false, false, false},
    {"Keyword", false, true, false, false, false, false},
    {"NamespaceAndKeyword", true, true, true, false, false, false},
    // stringSet belongs to the custom metadata only: the minimum metadata stays empty.
    {"OnlyStringSet", false, false, false, true, true, false},
    {"StringSetAndStoreEmptyInfo", false, false, true, true, true, false},
    {"Everything", true, true, true, true, false, false},
};

void PrintTo(const MetadataCase& c, std::ostream* os) { *os << c.name; }

class MetadataIsEmpty : public testing::TestWithParam<MetadataCase> {};

TEST_P(MetadataIsEmpty, CountsOnlyNamespacesKeywordsAndStringSet) {
  const MetadataCase& c = GetParam();
  AC::CustomMetadataInfo custom;
  if (c.withNamespace) {
    // A default-built namespace record is enough: the list entry counts, not what it holds.
    custom.minimumMetadata.namespaces.push_back(boost::make_shared<DK::NamespaceMetadata>());
  }
  if (c.withKeyword) custom.minimumMetadata.keywords.insert(u"keyword");
  custom.minimumMetadata.storeEmptyInfo = c.storeEmptyInfo;
  if (c.withStringSetEntry) custom.stringSet.insert(u"entry");

  EXPECT_EQ(custom.minimumMetadata.IsEmpty(), c.minimumEmpty);
  EXPECT_EQ(custom.IsEmpty(), c.customEmpty);
}

INSTANTIATE_TEST_SUITE_P(Cases, MetadataIsEmpty, testing::ValuesIn(kMetadataCases),
                         [](const testing::TestParamInfo<MetadataCase>& info) { return std::string(info.param.name); });

TEST(MetadataIsEmptyEdge, AnEmptyKeywordTextStillCounts) {
  AC::MinimumMetadataInfo minimum;
  // An empty string is still an entry in the set.
  minimum.keywords.insert(u"");
  EXPECT_FALSE(minimum.IsEmpty());
  AC::CustomMetadataInfo custom;
  custom.stringSet.insert(u"");
  EXPECT_FALSE(custom.IsEmpty());
}

// ---------------------------------------------------------------------------
// Exported constants

struct TextConstantCase {
  const char* name;
  // Points at the exported constant, so the test reads its value at run time.
  const UTF16String* constant;
  const char16_t* text;
};

// Each row pairs a constant with the exact text it must hold.
const TextConstantCase kTextConstants[] = {
    {"kACMessage_ResultOK", &AC::kACMessage_ResultOK, u"OK"},
    {"kACMessage_ResultFailure", &AC::kACMessage_ResultFailure, u"ERROR"},
    {"kACMessage_ResultIgnore", &AC::kACMessage_ResultIgnore, u"Ignore"},
    {"kACMessage_ResultUserCanceled", &AC::kACMessage_ResultUserCanceled, u"UserCanceled"},
    {"kACMessage_ResultDirty", &AC::kACMessage_ResultDirty, u"Dirty"},
    {"kACMessage_ResultUndirty", &AC::kACMessage_ResultUndirty, u"Undirty"},
    {"kACMessage_TypeInfo", &AC::kACMessage_TypeInfo, u"INFO"},
    {"kACMessage_TypeWarn", &AC::kACMessage_TypeWarn, u"WARN"},
    {"kACMessage_TypeError", &AC::kACMessage_TypeError, u"ERROR"},
    {"kMessageRoot", &AC::kMessageRoot, u"browserMessage"},
    {"kNotificationRoot", &AC::kNotificationRoot, u"hostNotification"},
    {"kNativeBrowserID", &AC::kNativeBrowserID, u"MediaCollection"},
    {"kCustomMetadataContent", &AC::kCustomMetadataContent, u"CustomMetadataContent"},
    {"kDuration", &AC::kDuration, u"Duration"},
    {"kDropFrame", &AC::kDropFrame, u"DropFrame"},
    {"kVideoFrameRate", &AC::kVideoFrameRate, u"VideoFrameRate"},
    {"kMediaStart", &AC::kMediaStart, u"MediaStart"},
};

void PrintTo(const TextConstantCase& c, std::ostream* os) { *os << c.name; }

class ExportedTextConstant : public testing::TestWithParam<TextConstantCase> {};

TEST_P(ExportedTextConstant, HoldsItsExactText) {
  // Compared as whole strings: a trailing NUL or space would break the XML names.
  EXPECT_EQ(*GetParam().constant, UTF16String(GetParam().text));
}

INSTANTIATE_TEST_SUITE_P(All, ExportedTextConstant, testing::ValuesIn(kTextConstants),
                         [](const testing::TestParamInfo<TextConstantCase>& info) {
                           return std::string(info.param.name);
                         });

TEST(ExportedConstants, TriStateValues) {
  // The tri-state members hold these numbers, and -1 is the default of each.
  EXPECT_EQ(AC::kACMessage_True, 1);
  EXPECT_EQ(AC::kACMessage_False, 0);
  EXPECT_EQ(AC::kACMessage_Undefine, -1);
}

TEST(ExportedConstants, NotSetMatchesTheForceLoadFlagOfAFreshMediaInfo) {
  EXPECT_EQ(AC::kACMessage_Undefine, DK::AssetMediaInfo::kForceLoadUndefined);
  // A freshly built media info starts at the same not-set value.
  EXPECT_EQ(DK::AssetMediaInfo().GetForceLoadFromLocalDisk(), AC::kACMessage_Undefine);
}

}  // namespace
