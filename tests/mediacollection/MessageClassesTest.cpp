// The station message family: ids from the spelled class names, shared by every
// object of a class, and clones that keep the id and the record and live in memory
// from Relay::Allocator.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>

#include "MediaCollectionTestSupport.h"
#include "Relay/Allocator.h"

namespace {

using mctest::AllClasses;
using mctest::Guid;
using mctest::StationClass;

// A record with a field of every kind set, so that a clone that drops or defaults
// any of them compares unequal.
AC::ACMessage FullRecord() {
  // The list fields come from Sample, so they share its fixed ids and non-ASCII text.
  const mctest::Sample sample;
  AC::ACMessage record = mctest::Header(sample.task, sample.msg);
  record.assetMediaInfoList = sample.infos;
  record.assetItemList = sample.items;
  record.filePath = u"cuts/\u00e9t\u00e9.rcut";
  record.taskItemID = sample.taskItem;
  record.errorInfo = u"error";
  record.fileContent = u"<roughCut/>";
  // The neighbouring integer flags hold different values, so a clone that swaps two of them
  // compares unequal.
  record.mediaUseLocalFile = 1;
  record.roughCutUseLocalFile = 0;
  record.deleteOnDisk = 1;
  record.result = u"OK";
  record.ingestItemList = sample.ingest;
  record.fileList = sample.files;
  record.percentage = 42;
  record.thumbnailRequest = {sample.asset, u"clips/a.mxf", u"clips/a.jpg", kilnmedia::TickTime::TicksToTime(7)};
  record.allowExit = 0;
  record.taskIDList = {sample.task, sample.msg};
  record.actionResultList = sample.results;
  record.commandList = {u"open", u"close"};
  record.host = u"host";
  record.fileInfoList.push_back(boost::shared_ptr<DK::FileInfo>(new DK::FileInfo{sample.asset, u"f", u"t"}));
  record.customMetadata = sample.custom;
  record.event = {u"WARN", u"careful", true};
  record.unassociatedMetadataList = sample.metadata;
  record.unassociatedMetadataValue = 9;
  return record;
}

class MessageClassTest : public testing::TestWithParam<StationClass> {};

// For example, the row "IngestStartedMessage" must have the id of the hash of
// "AC::IngestStartedMessage".
TEST_P(MessageClassTest, IdIsTheHashOfTheSpelledName) {
  const StationClass& c = GetParam();
  EXPECT_EQ(c.id(), Relay::HashMessageTypeNameToMessageID("AC::" + c.name));
}

// The second object carries a different record, which shows the id does not depend on what the
// record holds.
TEST_P(MessageClassTest, EveryObjectOfTheClassCarriesTheClassId) {
  const StationClass& c = GetParam();
  AC::ACMessage other;
  other.result = u"ERROR";
  const auto first = c.make(FullRecord());
  const auto second = c.make(other);
  EXPECT_EQ(first->GetMessageID(), c.id());
  EXPECT_EQ(second->GetMessageID(), c.id());
}

TEST_P(MessageClassTest, CloneKeepsTheIdAndTheWholeRecordInAllocatorMemory) {
  const StationClass& c = GetParam();
  const AC::ACMessage record = FullRecord();
  const auto original = c.make(record);
  EXPECT_EQ(mctest::RecordJson(c.payload(*original)), mctest::RecordJson(record)) << "the constructor lost fields";

  // Counted after the original exists, so exactly one new block is expected: the clone itself.
  const std::size_t blocks = Relay::Allocator::LiveBlockCount();
  std::unique_ptr<Relay::Message> clone(original->Clone());
  ASSERT_NE(clone, nullptr);
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks + 1) << "the clone does not live in allocator memory";
  // typeid of a dereferenced polymorphic object gives its dynamic type, so a clone of the base
  // class would fail here.
  EXPECT_EQ(typeid(*clone), typeid(*original));
  EXPECT_EQ(clone->GetMessageID(), c.id());
  const AC::ACMessage& copied = c.payload(*clone);
  EXPECT_EQ(mctest::RecordJson(copied), mctest::RecordJson(record));
  // Copies share the host records rather than duplicating them.
  EXPECT_EQ(copied.assetMediaInfoList.front().get(), record.assetMediaInfoList.front().get());
  EXPECT_EQ(copied.assetItemList.back().get(), record.assetItemList.back().get());

  // The first clone is freed before the second is read, which shows the second does not borrow
  // from it.
  std::unique_ptr<Relay::Message> cloneOfClone(clone->Clone());
  clone.reset();
  EXPECT_EQ(mctest::RecordJson(c.payload(*cloneOfClone)), mctest::RecordJson(record));
  cloneOfClone.reset();
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), blocks) << "a clone did not give its memory back";
}

// gtest test names may hold only letters, digits and underscores, which the spelled class names
// satisfy.
INSTANTIATE_TEST_SUITE_P(Family, MessageClassTest, testing::ValuesIn(AllClasses()),
                         [](const testing::TestParamInfo<StationClass>& info) { return info.param.name; });

TEST(MessageFamily, NoTwoClassesShareAnId) {
  std::map<Relay::MessageID, std::string> seen;
  for (const StationClass& c : AllClasses()) {
    // On a clash emplace keeps the first entry and it points to it, so the message names both
    // classes.
    const auto [it, inserted] = seen.emplace(c.id(), c.name);
    EXPECT_TRUE(inserted) << c.name << " has the id of " << it->second;
  }
}

// The id follows the spelling exactly: the name without the "l" and the name with it hash to
// different ids.
TEST(MessageFamily, ThumbnailNotificationIsSpelledWithoutTheL) {
  EXPECT_EQ(AC::RequestThumbnaiFinishedMessage::ID(),
            Relay::HashMessageTypeNameToMessageID("AC::RequestThumbnaiFinishedMessage"));
  EXPECT_NE(AC::RequestThumbnaiFinishedMessage::ID(),
            Relay::HashMessageTypeNameToMessageID("AC::RequestThumbnailFinishedMessage"));
  EXPECT_EQ(AC::RequestThumbnailMessage::ID(), Relay::HashMessageTypeNameToMessageID("AC::RequestThumbnailMessage"));
}

}  // namespace
