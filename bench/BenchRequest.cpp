/*
 * Builds the benchmark request: XMPPacket makes an XMP text with escaped markup, MakeMessage fills
 * a message with n media infos holding such packets and n sub-clip items on the same paths, and
 * RequestText encodes that message under the message root. Each call makes new unique GUIDs, so
 * two requests of one n share their shape but not their IDs.
 */
#include "BenchRequest.h"

#include "AC/ACMessageEncoder.h"
#include "AC/ACMessageLimits.h"
#include "kiln/UTFConversion.h"

namespace bench {

std::string XMPPacket(int index) {
  std::string packet =
      "<?xpacket begin=\"\xEF\xBB\xBF\" id=\"W5M0MpCehiHzreSzNTczkc9d\"?>\n"
      "<x:xmpmeta xmlns:x=\"urn:example:xmp-meta/\">\n <rdf:RDF "
      "xmlns:rdf=\"http://www.w3.org/1999/02/22-rdf-syntax-ns#\">\n"
      "  <rdf:Description rdf:about=\"\" xmlns:dc=\"http://purl.org/dc/elements/1.1/\"\n"
      "    xmlns:xmp=\"urn:example:xmp/1.0/\">\n"
      "   <dc:title><rdf:Alt><rdf:li xml:lang=\"x-default\">Clip " +
      std::to_string(index) + " &amp; more</rdf:li></rdf:Alt></dc:title>\n";
  // Labels are appended until the packet reaches 1400 characters; each carries the size at that
  // moment, so no two lines repeat, and the closing tail brings the packet to about 1.5 KB.
  while (packet.size() < 1400) {
    packet += "   <xmp:Label>Scene " + std::to_string(packet.size()) + ", take 3 &lt;good&gt;</xmp:Label>\n";
  }
  packet += "  </rdf:Description>\n </rdf:RDF>\n</x:xmpmeta>\n<?xpacket end=\"w\"?>";
  return packet;
}

AC::ACMessage MakeMessage(int n) {
  AC::ACMessage message;
  message.Set(kiln::utility::Guid::CreateUnique(), kiln::utility::Guid::CreateUnique(), u"panel-1");
  message.mediaUseLocalFile = AC::kACMessage_False;
  for (int i = 0; i < n; ++i) {
    const kiln::UTF16String path = u"/media/card 1/clip" + kiln::utility::UTF8to16(std::to_string(i)) + u".mxf";
    message.assetMediaInfoList.push_back(
        DK::AssetMediaInfo::Create(DK::kAssetMediaType_MasterClip, kiln::utility::Guid::CreateUnique(), path,
                                   DK::XMPPacket(new std::string(XMPPacket(i))), u"", u"", u"2024-01-01T10:00:00Z",
                                   u"2024-01-02T10:00:00Z", u"25", u"false", u"Clip", false));
    // Item i starts at 254016000000 * i ticks and lasts ten of those units, so item 2 starts at
    // 508032000000.
    message.assetItemList.push_back(boost::shared_ptr<DK::AssetItem>(new DK::AssetItem(
        DK::kAssetMediaType_SubClip, path, kiln::utility::Guid::CreateUnique(), kiln::utility::Guid::CreateUnique(),
        kiln::utility::Guid::CreateUnique(), u"Sub-clip", u"", kilnmedia::TickTime::TicksToTime(254016000000LL * i),
        kilnmedia::TickTime::TicksToTime(254016000000LL * 10), {}, {}, u"card 1/clip.mxf")));
  }
  return message;
}

kiln::UTF16String RequestText(int n) {
  return AC::ACMessageEncoder::EncoderACMessage(MakeMessage(n), AC::kMessageRoot);
}

}  // namespace bench
