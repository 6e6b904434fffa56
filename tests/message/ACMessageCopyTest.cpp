// Copies of a message share the host records they refer to and copy everything
// else; the last copy to go releases the records.
#include <gtest/gtest.h>

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <thread>
#include <vector>

#include "AC/ACMessage.h"
#include "Deck/AssetModel.h"
#include "MessageTestSupport.h"
#include "fakes/RecordText.h"

namespace {

using AC::ACMessage;

// Element by element: the same object, and the given number of owners.
template <class List>
void ExpectSharedRecords(const List& a, const List& b, long owners, const char* field) {
  // SCOPED_TRACE tags any failure below with the list's name, so the seven calls made by
  // ExpectEveryRecordShared can be told apart in the output.
  SCOPED_TRACE(field);
  // The sizes are checked first because the loop walks both lists in step and stops only at the
  // end of a. ASSERT returns from this helper only, not from the calling test.
  ASSERT_EQ(a.size(), b.size());
  ASSERT_FALSE(a.empty()) << "the source must hold records for the check to mean anything";
  auto ib = b.begin();
  for (auto ia = a.begin(); ia != a.end(); ++ia, ++ib) {
    EXPECT_EQ(ia->get(), ib->get());
    // The owner count covers every holder of the record. For example, a source plus one copy gives
    // 2. Any extra holder, such as a record duplicated and then re-shared, would show here as a
    // higher count.
    EXPECT_EQ(ia->use_count(), owners);
  }
}

// Covers each of the seven lists of shared records, including the namespaces nested two levels
// down in the custom metadata.
void ExpectEveryRecordShared(const ACMessage& a, const ACMessage& b, long owners) {
  ExpectSharedRecords(a.assetMediaInfoList, b.assetMediaInfoList, owners, "assetMediaInfoList");
  ExpectSharedRecords(a.assetItemList, b.assetItemList, owners, "assetItemList");
  ExpectSharedRecords(a.ingestItemList, b.ingestItemList, owners, "ingestItemList");
  ExpectSharedRecords(a.actionResultList, b.actionResultList, owners, "actionResultList");
  ExpectSharedRecords(a.fileInfoList, b.fileInfoList, owners, "fileInfoList");
  ExpectSharedRecords(a.customMetadata.minimumMetadata.namespaces, b.customMetadata.minimumMetadata.namespaces, owners,
                      "namespaces");
  ExpectSharedRecords(a.unassociatedMetadataList, b.unassociatedMetadataList, owners, "unassociatedMetadataList");
}

// Every value and every record's content, through the record's JSON form.
void ExpectSameValues(const ACMessage& a, const ACMessage& b) { EXPECT_EQ(fakes::RecordText(a), fakes::RecordText(b)); }

// Live model objects before and after a test body: what it made, it released.
class LiveRecords : public testing::Test {
 protected:
  // The counts are taken before the body runs, so records that other tests or globals leave alive
  // are not charged to this test.
  void SetUp() override {
    mItemsAtStart = DK::AssetItem::LiveCount();
    mMediaInfosAtStart = DK::AssetMediaInfo::LiveCount();
  }
  // TearDown runs after the test body has returned, when its local messages are already destroyed.
  // Any record still counted here was leaked by the body.
  void TearDown() override { ExpectNoneLeft(); }

  // Also called in the middle of a test to show that records went at a given step, not merely by
  // the end of the scope.
  void ExpectNoneLeft() const {
    EXPECT_EQ(DK::AssetItem::LiveCount(), mItemsAtStart);
    EXPECT_EQ(DK::AssetMediaInfo::LiveCount(), mMediaInfosAtStart);
  }
  // A difference from the count at SetUp. It goes below zero if a test releases records that
  // existed before it started.
  std::int64_t ItemsMade() const { return DK::AssetItem::LiveCount() - mItemsAtStart; }
  std::int64_t MediaInfosMade() const { return DK::AssetMediaInfo::LiveCount() - mMediaInfosAtStart; }

 private:
  std::int64_t mItemsAtStart = 0;
  std::int64_t mMediaInfosAtStart = 0;
};

using ACMessageCopy = LiveRecords;

TEST_F(ACMessageCopy, CopyRefersToTheSameThreeItems) {
  ACMessage source;
  // Three items, each with one owner: this list.
  source.assetItemList = {ac_test::MakeItem(u"one"), ac_test::MakeItem(u"two"), ac_test::MakeItem(u"three")};
  ASSERT_EQ(ItemsMade(), 3);

  // The copy is declared const, yet its items are renamed below: a const list holds const
  // pointers, not pointers to const items.
  const ACMessage copy(source);
  // Two owners per item: the source's list and the copy's list.
  ExpectSharedRecords(source.assetItemList, copy.assetItemList, 2, "assetItemList");
  EXPECT_EQ(ItemsMade(), 3) << "a copy must not duplicate the items";

  // A change through one message is seen through the other, both ways.
  copy.assetItemList.back()->SetAssetName(u"renamed through the copy");
  EXPECT_EQ(source.assetItemList.back()->GetAssetName(), u"renamed through the copy");
  source.assetItemList.front()->SetAssetName(u"renamed through the source");
  EXPECT_EQ(copy.assetItemList.front()->GetAssetName(), u"renamed through the source");
}

TEST_F(ACMessageCopy, CopySharesEveryKindOfRecordAndCopiesEveryValue) {
  const ACMessage source = ac_test::MakeFilledMessage();
  // Baselines are taken after the builder: four items (three plus one sub-item) and two media
  // infos.
  const std::int64_t items = ItemsMade();
  const std::int64_t mediaInfos = MediaInfosMade();

  const ACMessage copy(source);
  ExpectEveryRecordShared(source, copy, 2);
  ExpectSameValues(source, copy);
  // The item tree comes along by reference too.
  EXPECT_EQ(copy.assetItemList.front()->GetSubAssetItemList().front().get(),
            source.assetItemList.front()->GetSubAssetItemList().front().get());
  // Unchanged counts show that the copy allocated no record, not even the sub-item reached through
  // the first item.
  EXPECT_EQ(ItemsMade(), items);
  EXPECT_EQ(MediaInfosMade(), mediaInfos);
}

TEST_F(ACMessageCopy, ValuesOfACopyAreIndependentOfTheSource) {
  const ACMessage source = ac_test::MakeFilledMessage();
  // Not const, so that each kind of value member can be changed in place.
  ACMessage copy(source);
  copy.browserID += u"-changed";
  copy.filePath.clear();
  copy.fileList.push_back(u"/an/extra/file");
  copy.taskIDList.clear();
  copy.commandList.pop_front();
  copy.thumbnailRequest.clipPath = u"/another/clip";
  copy.customMetadata.stringSet.insert(u"another entry");
  copy.customMetadata.minimumMetadata.keywords.clear();
  copy.event.eventString = u"changed";
  // Drops only the copy's pointer to the third item. The source's list keeps all three.
  copy.assetItemList.pop_back();

  // A second build to compare against. Only fields built from fixed text are compared with it,
  // since the GUIDs are new on every build.
  const ACMessage pristine = ac_test::MakeFilledMessage();
  EXPECT_NE(source.browserID, copy.browserID);
  EXPECT_FALSE(source.filePath.empty());
  // Two entries each, as the builder sets them.
  EXPECT_EQ(source.fileList.size(), 2u);
  EXPECT_EQ(source.taskIDList.size(), 2u);
  EXPECT_EQ(source.commandList.size(), 2u);
  EXPECT_EQ(source.thumbnailRequest.clipPath, pristine.thumbnailRequest.clipPath);
  EXPECT_EQ(source.customMetadata.stringSet, pristine.customMetadata.stringSet);
  EXPECT_EQ(source.customMetadata.minimumMetadata.keywords, pristine.customMetadata.minimumMetadata.keywords);
  EXPECT_EQ(source.event.eventString, pristine.event.eventString);
  EXPECT_EQ(source.assetItemList.size(), 3u);
}

TEST_F(ACMessageCopy, LastCopyToGoDestroysTheRecords) {
  // Held through unique_ptr so that each message can be destroyed at a chosen point.
  auto source = std::make_unique<ACMessage>();
  source->assetItemList = {ac_test::MakeItem(u"a"), ac_test::MakeItem(u"b"), ac_test::MakeItem(u"c")};
  source->assetMediaInfoList = {ac_test::MakeMediaInfo(u"a"), ac_test::MakeMediaInfo(u"b")};
  auto copy = std::make_unique<ACMessage>(*source);
  // A copy of the copy: each item now has three owners.
  auto second = std::make_unique<ACMessage>(*copy);
  ASSERT_EQ(ItemsMade(), 3);
  ASSERT_EQ(MediaInfosMade(), 2);

  // The source goes first: its copies keep the records alive.
  source.reset();
  EXPECT_EQ(ItemsMade(), 3);
  EXPECT_EQ(MediaInfosMade(), 2);
  // Two owners remain: the copy and the second copy.
  EXPECT_EQ(copy->assetItemList.front().use_count(), 2);
  copy.reset();
  EXPECT_EQ(ItemsMade(), 3);
  EXPECT_EQ(second->assetItemList.front().use_count(), 1);

  second.reset();
  // The last owner is gone, so the counts are back at the SetUp baseline.
  EXPECT_EQ(ItemsMade(), 0);
  EXPECT_EQ(MediaInfosMade(), 0);
}

TEST_F(ACMessageCopy, AssignmentReleasesTheOldRecordsAndSharesTheNewOnes) {
  ACMessage target;
  target.assetItemList = {ac_test::MakeItem(u"old one"), ac_test::MakeItem(u"old two")};
  target.assetMediaInfoList = {ac_test::MakeMediaInfo(u"old")};
  // A value differing from the builder's, which the assignment must overwrite for ExpectSameValues
  // to pass.
  target.percentage = 99;
  ASSERT_EQ(ItemsMade(), 2);

  {
    const ACMessage source = ac_test::MakeFilledMessage();
    // Six items: the target's two plus the source's four.
    const std::int64_t itemsWithSource = ItemsMade();
    target = source;
    // The target's two items and one media info had no other owner.
    EXPECT_EQ(ItemsMade(), itemsWithSource - 2);
    ExpectEveryRecordShared(source, target, 2);
    ExpectSameValues(source, target);
  }
  // The source is gone; the target alone keeps its records.
  ExpectSharedRecords(target.assetItemList, target.assetItemList, 1, "assetItemList");
  EXPECT_EQ(ItemsMade(), 4);  // three items and one sub-item
  // Only the source's two media infos remain; the target's old one was released at the assignment.
  EXPECT_EQ(MediaInfosMade(), 2);
}

TEST_F(ACMessageCopy, AssigningADefaultMessageClearsEverything) {
  ACMessage target = ac_test::MakeFilledMessage();
  // Assigns from a temporary default message, which is destroyed at the end of this statement.
  target = ACMessage();
  EXPECT_TRUE(target.assetItemList.empty());
  EXPECT_TRUE(target.customMetadata.IsEmpty());
  // Back at the not-set value -1 rather than the builder's 57.
  EXPECT_EQ(target.percentage, -1);
  EXPECT_EQ(target.thumbnailRequest.startTime, kilnmedia::kTime_Invalid);
  // Checked here, while the target is still alive, to show that the filled records went at the
  // assignment and not at the end of the test.
  ExpectNoneLeft();
}

TEST_F(ACMessageCopy, SelfAssignmentKeepsContentAndOwnership) {
  ACMessage message = ac_test::MakeFilledMessage();
  // The snapshot shares every record, so each has two owners before the self-assignment.
  const ACMessage snapshot = message;
  ACMessage& alias = message;
  // Through the reference this is a self-assignment at run time.
  message = alias;
  ExpectSameValues(message, snapshot);
  // Still two owners: the self-assignment neither dropped nor added one.
  ExpectEveryRecordShared(message, snapshot, 2);
}

TEST_F(ACMessageCopy, CustomMetadataCopiesAndAssignsMemberWise) {
  const ACMessage filled = ac_test::MakeFilledMessage();
  const AC::CustomMetadataInfo& source = filled.customMetadata;

  const AC::CustomMetadataInfo copied(source);
  AC::CustomMetadataInfo assigned;
  // Starts with an entry that the assignment must replace, not merge with.
  assigned.stringSet.insert(u"replaced");
  assigned = source;
  // Runs the same checks on the copy-constructed and the assigned object.
  for (const AC::CustomMetadataInfo* info : std::initializer_list<const AC::CustomMetadataInfo*>{&copied, &assigned}) {
    EXPECT_EQ(info->stringSet, source.stringSet);
    EXPECT_EQ(info->minimumMetadata.keywords, source.minimumMetadata.keywords);
    EXPECT_EQ(info->minimumMetadata.storeEmptyInfo, source.minimumMetadata.storeEmptyInfo);
    // ASSERT ends the test before front() is called on an empty list.
    ASSERT_EQ(info->minimumMetadata.namespaces.size(), 1u);
    EXPECT_EQ(info->minimumMetadata.namespaces.front().get(), source.minimumMetadata.namespaces.front().get());
  }
  // Two copies plus the message's own list.
  EXPECT_EQ(source.minimumMetadata.namespaces.front().use_count(), 3);
}

// The reference counts of the records are atomic: copies of one message may be
// dropped on several threads at once without losing or doubling a release.
TEST_F(ACMessageCopy, CopiesMayBeDestroyedOnOtherThreads) {
  // Four threads, each dropping 50 copies.
  constexpr int kThreads = 4;
  constexpr int kCopiesPerThread = 50;
  auto source = std::make_unique<ACMessage>();
  // Twenty items and twenty media infos, so that many counters are updated concurrently.
  for (int i = 0; i < 20; ++i) {
    source->assetItemList.push_back(ac_test::MakeItem(u"item"));
    source->assetMediaInfoList.push_back(ac_test::MakeMediaInfo(u"info"));
  }
  std::vector<std::vector<ACMessage>> batches(kThreads);
  // All 200 copies are made on the main thread before any thread starts; only the releases run
  // concurrently.
  for (auto& batch : batches) batch.assign(kCopiesPerThread, *source);
  // 201 owners: the source plus 4 × 50 copies.
  EXPECT_EQ(source->assetItemList.front().use_count(), 1 + kThreads * kCopiesPerThread);

  std::vector<std::thread> threads;
  for (auto& batch : batches) {
    // Each thread takes its own batch by reference. The outer vector is not resized after this, so
    // the references stay valid until the joins.
    threads.emplace_back([&batch] {
      while (!batch.empty()) batch.pop_back();
    });
  }
  // The source is released on the main thread while the other threads are still popping their
  // copies.
  source.reset();
  for (auto& thread : threads) thread.join();
  // After every join, no owner is left, and each record must have been destroyed exactly once.
  EXPECT_EQ(ItemsMade(), 0);
  EXPECT_EQ(MediaInfosMade(), 0);
}

}  // namespace
