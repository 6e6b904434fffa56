// The two-pass reference of the unescaped form builds UTF-8 as it goes; it must be
// the UTF-8 of its UTF-16 form for every document, the fallbacks included.
#include <gtest/gtest.h>

#include "UnescapeOracle.h"
#include "kiln/UTFConversion.h"

namespace {

class UnescapeAsUTF8 : public testing::TestWithParam<const char16_t*> {};

TEST_P(UnescapeAsUTF8, IsTheUTF8OfTheUnescapedForm) {
  const kiln::UTF16String plain = GetParam();
  EXPECT_EQ(paneltest::UnescapeForPanelAsUTF8(plain), kiln::utility::UTF16to8(paneltest::UnescapeForPanel(plain)));
}

INSTANTIATE_TEST_SUITE_P(
    Documents, UnescapeAsUTF8,
    testing::Values(
        u"<hostNotification><result>OK</result></hostNotification>",
        u"<hostNotification><assetMediaInfoList><assetMediaInfo><fileMetadata><xmp>&lt;![CDATA[&lt;x a=\"1\"/&gt; "
        u"caf\u00e9 \U0001F3AC]]&gt;</xmp><customMetadata>a &amp;amp; b</customMetadata></fileMetadata>"
        u"</assetMediaInfo></assetMediaInfoList></hostNotification>",
        u"<hostNotification><fileMetadata><xmp>&lt;![CDATA[a]]&gt;b]]&gt;</xmp></fileMetadata></hostNotification>",
        u"<hostNotification><filePath path=\"R&amp;D &quot;cuts&quot; \u00fc\"/><name>Rock &amp; Roll</name>"
        u"</hostNotification>",
        u"<hostNotification><fileContent>&lt;roughCut&gt;&lt;clip/&gt;&lt;/roughCut&gt;</fileContent>"
        u"</hostNotification>",
        u"<hostNotification><broken", u"lone text with &amp;", u""));

}  // namespace
