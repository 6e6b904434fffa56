/*
 * Turns a clip's timing into a UTF-16 XML string: one root element, built with the Xerces DOM,
 * that carries four decimal tick-count attributes named by the ACMessage constants.
 */
#include "MediaCollection/TimingDocument.h"

#include <xercesc/dom/DOM.hpp>

#include "AC/ACMessage.h"
#include "Deck/XMLUtilities.h"
#include "Message/TextConversions.h"

namespace AC {

kiln::UTF16String BuildTimingDocument(const DK::MediaTimingInfo& timing) {
  DK::DOMDocumentPtr document = DK::XMLUtilities::CreateDomDocument();
  // The root is created by the document but is not in the tree until the next line appends it.
  xercesc::DOMElement* root = document->createElement(kCustomMetadataContent.c_str());
  document->appendChild(root);
  root->setAttribute(kDuration.c_str(), Int64ToText(timing.duration.GetTicks()).c_str());
  // BoolToText writes the words "true" or "false", not 1 or 0.
  root->setAttribute(kDropFrame.c_str(), BoolToText(timing.dropFrame).c_str());
  // The frame rate is written as ticks per frame, not as frames per second.
  root->setAttribute(kVideoFrameRate.c_str(), Int64ToText(timing.frameRate.GetTicksPerFrame()).c_str());
  root->setAttribute(kMediaStart.c_str(), Int64ToText(timing.mediaStart.GetTicks()).c_str());
  return DK::XMLUtilities::ConvertDomToXMLString(document.get());
}

}  // namespace AC
