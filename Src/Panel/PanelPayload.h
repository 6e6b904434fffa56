// What a notification to the panel becomes: its payload in either form, written so
// that whatever the record holds, the panel is sent a document that every
// browser's parser (one with namespaces) reads, and sees what could not be carried.
#pragma once

#include <string>

#include "AC/ACMessage.h"
#include "Protocol/Events.h"

namespace AC {

// The two ways of writing a notification (docs/panel-protocol.md): plain, the
// message encoder's text; unescaped, that text with its values unescaped once
// (EncodeUnescapedForPanel in Panel/PanelText.h). The same enumeration as the
// notifications' rows, so that a row's form is what the writer is handed.
using PanelForm = protocol::Form;

// The notification as UTF-8, root kNotificationRoot. A record that XML can carry
// whole is written exactly as the encoder (plain) or EncodeUnescapedForPanel
// (unescaped) writes it. Otherwise the loss is made visible and the rest is exact:
// - a custom metadata property whose name no parser with namespaces reads (see
//   ReadPropertyName in Codec/XMLNames.h) is left out, and errorInfo names it;
// - an XMP packet that holds a character XML 1.0 cannot carry is left out (the
//   media info arrives with an empty packet), result becomes "ERROR" and errorInfo
//   names the character and the media path: a packet with a mark in place of a
//   character could be written back over the file it came from;
// - in every other text and attribute value each code unit XML 1.0 cannot carry
//   arrives as U+FFFD.
// Each note in errorInfo is a line of its own after the record's error text.
//
// Throws what writing cannot work round: std::length_error for an asset item tree
// deeper than kMaxAssetItemNesting, std::bad_alloc. Keeps no state.
std::string WritePanelPayload(const ACMessage& message, PanelForm form);

}  // namespace AC
