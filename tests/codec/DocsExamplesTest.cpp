// Every example document in docs/message-format.md decodes, and says something.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "CodecTestSupport.h"
#include "MessageEquality.h"

namespace {

std::vector<std::string> XMLBlocks(const std::string& markdown) {
  std::vector<std::string> blocks;
  const std::string open = "```xml\n";
  for (std::size_t start = markdown.find(open); start != std::string::npos; start = markdown.find(open, start)) {
    start += open.size();
    const std::size_t end = markdown.find("```", start);
    if (end == std::string::npos) break;
    blocks.push_back(markdown.substr(start, end - start));
    // Resuming at the closing fence means the next search starts past this block's text, and a
    // bare closing fence never matches the opening pattern.
    start = end;
  }
  return blocks;
}

TEST(DocsExamples, EveryExampleDecodesToARecordWithContent) {
  const char* data = std::getenv("AC_TEST_DATA");
  if (!data) GTEST_SKIP() << "AC_TEST_DATA names tests/data; ctest sets it";
  // The docs are found two directories above the test data directory that the variable names.
  std::ifstream file(std::string(data) + "/../../docs/message-format.md");
  ASSERT_TRUE(file) << "docs/message-format.md";
  std::stringstream markdown;
  markdown << file.rdbuf();
  const std::vector<std::string> blocks = XMLBlocks(markdown.str());
  // A short count is only reported, so every block that was found is still decoded and checked.
  EXPECT_GE(blocks.size(), 9u) << "one example per element family";
  for (const std::string& block : blocks) {
    const auto message = codec_test::Decode(kiln::utility::UTF8to16(block));
    ASSERT_TRUE(message.has_value()) << block;
    // An example that decodes to the same record as an empty browserMessage shows no difference
    // and fails here.
    EXPECT_NE(codec_test::Differences::Between(*message, codec_test::Decode(u"<browserMessage/>").value()), "")
        << block;
  }
}

}  // namespace
