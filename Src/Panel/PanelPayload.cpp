/*
 * WritePanelPayload turns a record into the UTF-8 text of a panel notification, in the unescaped
 * form or as a serialised DOM. It first drops the custom metadata properties whose names a parser
 * with namespaces cannot read, naming each in errorInfo, and then writes the record once. If that
 * writer throws std::invalid_argument, it rebuilds the document with the uncarriable XMP packets
 * left out and the result set to failure. The rebuilt document is then written in the same form.
 */
#include "Panel/PanelPayload.h"

#include <optional>
#include <stdexcept>
#include <string_view>

#include "AC/ACMessageEncoder.h"
#include "Codec/ACMessageDocument.h"
#include "Codec/XMLNames.h"
#include "Deck/XMLUtilities.h"
#include "Panel/PanelText.h"
#include "Relay/StringUtils.h"
#include "kiln/UTFConversion.h"

namespace AC {
namespace {

using String = kiln::UTF16String;
using View = std::u16string_view;

// Notes are separated by newlines, so earlier errorInfo text keeps its lines and gets no leading
// blank line when it was empty.
void AddNote(ACMessage& message, const String& note) {
  if (!message.errorInfo.empty()) message.errorInfo += u'\n';
  message.errorInfo += note;
}

String Quoted(View text) { return u"\"" + String(text) + u"\""; }

bool Unreadable(const String& name, const DK::NamespaceMetadata& space) {
  return ReadPropertyName(name, space.prefix, space.uri) == PropertyNameReading::kUnreadable;
}

bool HasUnreadableProperty(const ACMessage& message) {
  for (const auto& space : message.customMetadata.minimumMetadata.namespaces) {
    if (!space) continue;
    for (const auto& property : space->properties) {
      if (Unreadable(property.first, *space)) return true;
    }
  }
  return false;
}

// The record without the properties no parser with namespaces reads, each named in
// errorInfo. Everything else is shared with the original.
ACMessage WithReadableProperties(const ACMessage& message) {
  ACMessage copy = message;
  DK::NamespaceMetadataList spaces;
  for (const auto& space : message.customMetadata.minimumMetadata.namespaces) {
    if (!space) {
      spaces.push_back(space);
      continue;
    }
    // A fresh copy of the namespace, so erasing from it leaves the original message's namespace
    // untouched; null entries are kept as they stand.
    auto kept = boost::shared_ptr<DK::NamespaceMetadata>(new DK::NamespaceMetadata(*space));
    for (auto property = kept->properties.begin(); property != kept->properties.end();) {
      if (!Unreadable(property->first, *space)) {
        ++property;
        continue;
      }
      AddNote(copy, u"custom metadata property " + Quoted(property->first) + u" of namespace " + Quoted(space->uri) +
                        u" left out: a parser with namespaces cannot read that name");
      // erase returns the next position, so the loop advances only past properties it keeps.
      property = kept->properties.erase(property);
    }
    spaces.push_back(kept);
  }
  copy.customMetadata.minimumMetadata.namespaces = std::move(spaces);
  return copy;
}

boost::shared_ptr<DK::AssetMediaInfo> WithoutPacket(const DK::AssetMediaInfo& info) {
  // Every value passed to Create is copied except the packet, which is empty; the force-load flag
  // is set afterwards because Create does not take it.
  auto copy = DK::AssetMediaInfo::Create(info.GetAssetMediaType(), info.GetAssetMediaInfoGUID(), info.GetMediaPath(),
                                         DK::XMPPacket(), info.GetFileContent(), info.GetCustomMetadata(),
                                         info.GetCreateTime(), info.GetLastModifyTime(), info.GetRateTimeBase(),
                                         info.GetRateNtsc(), info.GetAliasName(), info.GetNeedSavePreCheck());
  copy->SetForceLoadFromLocalDisk(info.GetForceLoadFromLocalDisk());
  return copy;
}

// The record with every packet that XML cannot carry left out, each named in
// errorInfo, and result "ERROR" when one was.
ACMessage WithCarriablePackets(const ACMessage& message) {
  ACMessage copy = message;
  bool leftOut = false;
  for (boost::shared_ptr<DK::AssetMediaInfo>& info : copy.assetMediaInfoList) {
    if (!info || !info->GetXMPString()) continue;
    // The packet as the encoder writes it.
    const String packet = Relay::MakeString(*info->GetXMPString());
    // Only the first code unit XML cannot carry is named in the note; any further ones go out with
    // the packet.
    const std::size_t at = FindUncarriable(packet);
    if (at == View::npos) continue;
    AddNote(copy, u"XMP packet of " + Quoted(info->GetMediaPath()) + u" left out: it holds " +
                      kiln::utility::UTF8to16(CodeUnitText(packet[at])) + u", which XML 1.0 cannot carry");
    // Replaces the pointer in the copy's list only; the input record's list still holds the
    // original entry.
    info = WithoutPacket(*info);
    leftOut = true;
  }
  // A single dropped packet is enough to mark the whole notification as failed.
  if (leftOut) copy.result = kACMessage_ResultFailure;
  return copy;
}

std::string Write(const ACMessage& message, PanelForm form) {
  // Any form other than kUnescaped goes through the encoder's DOM and is serialised to UTF-8.
  if (form == PanelForm::kUnescaped) return EncodeUnescapedForPanel(message, kNotificationRoot);
  return DK::XMLUtilities::ConvertDomToUTF8String(ACMessageEncoder::BuildDocument(message, kNotificationRoot).get());
}

std::string WriteDocument(const xercesc::DOMDocument& document, PanelForm form) {
  if (form == PanelForm::kUnescaped) return WriteUnescapedDocument(document);
  return DK::XMLUtilities::ConvertDomToUTF8String(&document);
}

}  // namespace

std::string WritePanelPayload(const ACMessage& message, PanelForm form) {
  std::optional<ACMessage> readable;
  // The record is copied only when a property must go; otherwise the caller's message is written
  // directly.
  if (HasUnreadableProperty(message)) readable = WithReadableProperties(message);
  const ACMessage& record = readable ? *readable : message;
  // Nearly every record is carried whole: written once, as it stands. Only a
  // character XML cannot carry makes the writers refuse it, and then it is written
  // again with the losses marked.
  try {
    return Write(record, form);
  } catch (const std::invalid_argument&) {
  }
  // The rebuild also passes kReplace to the encoder, which the first attempt did not.
  const DK::DOMDocumentPtr document = ACMessageEncoder::BuildDocument(WithCarriablePackets(record), kNotificationRoot,
                                                                      ACMessageEncoder::Uncarriable::kReplace);
  return WriteDocument(*document, form);
}

}  // namespace AC
