/*
 * Checks how Relay messages get their numeric ID and how they copy themselves. Each test message
 * class derives from MessageImpl of itself. Its ID is expected to be the 32-bit FNV-1a hash of its
 * namespace-qualified name, as given by TypeNameOf, and the expected hashes come from an
 * independent FNV-1a written here. The clone test uses the allocator's live block count to check
 * that Clone takes one block per copy and that deleting the copy gives it back.
 */
#include "Relay/Message.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "Relay/Allocator.h"

namespace platformtest {

// Message classes in named namespaces, so that their type names are spelled the
// same by every compiler.
class PingMessage final : public Relay::MessageImpl<PingMessage> {
 public:
  // The string member gives the clone test data that must survive after the original is gone.
  explicit PingMessage(std::string text) : text(std::move(text)) {}
  std::string text;
};

struct PongMessage final : Relay::MessageImpl<PongMessage> {
  int number = 0;
};

namespace inner {
// Sits one namespace deeper to check that nested namespaces appear in the type name.
class EchoMessage final : public Relay::MessageImpl<EchoMessage> {};
}  // namespace inner

}  // namespace platformtest

namespace {

// 32-bit FNV-1a, written out here so that the library's hash is checked against an
// independent computation.
std::uint32_t Fnv1a(std::string_view text) {
  // FNV-1a 32-bit offset basis.
  std::uint32_t hash = 0x811C9DC5u;
  for (char c : text) {
    // Casting through uint8_t keeps bytes of 0x80 and above from sign-extending where char is
    // signed, which the "\xFF\x80" case depends on.
    hash ^= static_cast<std::uint8_t>(c);
    // Multiplying after the XOR is the 1a order; uint32_t arithmetic wraps modulo 2^32.
    hash *= 0x01000193u;
  }
  return hash;
}

struct HashCase {
  const char* text;
  std::uint32_t published;
};

TEST(MessageID, IsFnv1aOfTheTypeNameText) {
  // Published FNV-1a test vectors.
  for (const HashCase& c : {HashCase{"", 0x811C9DC5u}, HashCase{"a", 0xE40C292Cu}, HashCase{"foobar", 0xBF9CF968u}}) {
    EXPECT_EQ(Fnv1a(c.text), c.published) << c.text;
    EXPECT_EQ(Relay::HashMessageTypeNameToMessageID(c.text), c.published) << c.text;
  }
  for (std::string_view text : {"AC::IngestStartedMessage", "AC::XMPChangedNotification", "platformtest::PingMessage",
                                "caf\xC3\xA9::Message", "\xFF\x80"}) {
    EXPECT_EQ(Relay::HashMessageTypeNameToMessageID(text), Fnv1a(text)) << text;
  }
}

TEST(MessageID, TypeNameIsNamespaceAndNameAsSpelled) {
  EXPECT_EQ(Relay::TypeNameOf(typeid(platformtest::PingMessage)), "platformtest::PingMessage");
  EXPECT_EQ(Relay::TypeNameOf(typeid(platformtest::PongMessage)), "platformtest::PongMessage");
  EXPECT_EQ(Relay::TypeNameOf(typeid(platformtest::inner::EchoMessage)), "platformtest::inner::EchoMessage");
}

TEST(MessageID, IsTheHashOfTheQualifiedClassName) {
  EXPECT_EQ(platformtest::PingMessage::ID(), Fnv1a("platformtest::PingMessage"));
  EXPECT_EQ(platformtest::PongMessage::ID(), Fnv1a("platformtest::PongMessage"));
  EXPECT_EQ(platformtest::inner::EchoMessage::ID(), Fnv1a("platformtest::inner::EchoMessage"));
  // The per-instance ID must match the per-class ID.
  EXPECT_EQ(platformtest::PingMessage("x").GetMessageID(), platformtest::PingMessage::ID());
  EXPECT_EQ(platformtest::PongMessage().GetMessageID(), platformtest::PongMessage::ID());
  EXPECT_NE(platformtest::PingMessage::ID(), platformtest::PongMessage::ID());
}

TEST(Message, CloneIsACopyFromTheAllocator) {
  // Counts are measured against this starting value, so blocks held by other code do not affect
  // the test.
  const std::size_t start = Relay::Allocator::LiveBlockCount();
  std::unique_ptr<Relay::Message> copy;
  {
    const platformtest::PingMessage original("hello \xC3\xA9");
    const Relay::Message& asMessage = original;
    copy.reset(asMessage.Clone());
    // Cloning takes exactly one block from the allocator.
    EXPECT_EQ(Relay::Allocator::LiveBlockCount(), start + 1);
  }
  // The original has been destroyed by now, so the text checks below show the clone owns its own
  // copy.
  ASSERT_NE(copy, nullptr);
  EXPECT_EQ(copy->GetMessageID(), platformtest::PingMessage::ID());
  // The clone must keep the dynamic type, not only the Message base.
  const auto* ping = dynamic_cast<const platformtest::PingMessage*>(copy.get());
  ASSERT_NE(ping, nullptr);
  EXPECT_EQ(ping->text, "hello \xC3\xA9");

  // A clone of a clone is another block; deleting each gives its block back.
  std::unique_ptr<Relay::Message> second(copy->Clone());
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), start + 2);
  second.reset();
  copy.reset();
  // Releasing both clones brings the count back to where it started.
  EXPECT_EQ(Relay::Allocator::LiveBlockCount(), start);
}

}  // namespace
