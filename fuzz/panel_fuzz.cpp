// Arbitrary panel events through the browser-panel connector, as the extension
// manager delivers them: a ConduitEvent on its station, handled by the connector's
// HandleMessage, with the dispatcher parked on the idle one (which records and
// answers nothing). Each input gets a host of its own, built and dropped through
// the entry points, so that nothing an input leaves behind escapes the leak check
// and no plug-in object outlives the host's libraries at exit.
//
// Input: byte 0 picks the event name (one of the 25 the connector listens for, or
// a near miss: another letter case, a host notification name, a prefix, bytes of
// the input); byte 1 says how the payload is read (bit 0: UTF-16 code units instead
// of UTF-8) and what the extension manager does first (bit 1: post an
// AddConduitListenerEvent, bit 2: a RemoveConduitListenerEvent); the rest is the
// payload.
//
// Besides crashes, leaks and sanitizer reports, a finding is: an exception out of
// the delivery, a payload to the panel that is not UTF-8, an answer to
// requestInitInfo that does not parse as the four-part start-up document although
// the request held only characters XML can carry, an immediate answer
// (RegisterBrowserStatus, OpenIngestDialogStatus) that does not parse, or the
// no-runtime warning shown twice.
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOMElement.hpp>
#include <xercesc/util/PlatformUtils.hpp>

#include "AC/AssetConnector.h"
#include "Deck/Project.h"
#include "Deck/XMLUtilities.h"
#include "PanelEventNames.h"
#include "PanexManager/PanexManager.h"
#include "Relay/Station.h"
#include "ViewKit/MessageBox.h"
#include "kiln/UTFConversion.h"

namespace {

using namespace paneltest::names;

[[noreturn]] void Finding(const std::string& what, const std::string& detail) {
  std::fprintf(stderr, "panel finding: %s\n%s\n", what.c_str(), detail.c_str());
  std::abort();
}

// The event name for byte 0; near misses take bytes from the payload.
std::string EventName(std::uint8_t selector, std::string_view rest) {
  const std::vector<std::string>& names = ListenedNames();
  const std::size_t n = names.size();
  const std::string& listed = names[selector % n];
  switch (selector / n) {
    case 0:
    case 1:
    case 2:
    case 3:
    case 4:
      return listed;
    case 5: {  // another letter case
      std::string flipped = listed;
      for (char& c : flipped) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
      return flipped;
    }
    case 6:  // the host's name of the same short name
      return kHost + listed.substr(listed.rfind('.') + 1);
    case 7:  // a prefix
      return listed.substr(0, rest.size() % (listed.size() + 1));
    case 8:  // a listed name with bytes appended
      return listed + std::string(rest.substr(0, 4));
    default:  // bytes of the input
      return std::string(rest.substr(0, 40));
  }
}

bool AllXMLChars(const kiln::UTF16String& text) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 && text[i + 1] <= 0xDFFF) {
      ++i;
      continue;
    }
    const bool ok = c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD);
    if (!ok) return false;
  }
  return true;
}

// Element children of the parsed document's root, or -1 when it does not parse.
int RootChildren(const std::string& payload) {
  DK::HardenedDOMParser parser;
  xercesc::DOMDocument* document = nullptr;
  if (!DK::XMLUtilities::GetDOMDocument(parser, kiln::utility::UTF8to16(payload), &document)) return -1;
  return static_cast<int>(document->getDocumentElement()->getChildElementCount());
}

struct Sent {
  std::string name;
  std::string payload;
};
std::vector<Sent> sSent;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  xercesc::XMLPlatformUtils::Initialize();
  DK::QVUtilities::SetNeedEnableMediaCollection(false);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 2), size - 2);
  const std::string name = EventName(data[0], rest);
  kiln::UTF16String payload;
  if (data[1] & 1) {
    payload.resize(rest.size() / 2);
    if (!payload.empty()) std::memcpy(payload.data(), rest.data(), payload.size() * sizeof(char16_t));
  } else {
    payload = kiln::utility::UTF8to16(rest);
  }

  AC::Initialize();
  AC::Disable();  // the idle dispatcher: requests are recorded, never answered
  sSent.clear();
  PanexManager::SetEventSink([](const std::string& event, const std::string& text) { sSent.push_back({event, text}); });

  const Relay::ImmutableString station = PanexManager::GetPanexStationID();
  if (data[1] & 2) PanexManager::PostAddConduitListenerEvent();
  if (data[1] & 4) PanexManager::PostRemoveConduitListenerEvent();
  Relay::StationUtils::PostMessageToUIThread(station,
                                             PanexManager::ConduitEvent(kiln::utility::UTF8to16(name), payload), true);
  try {
    Relay::StationUtils::DeliverPostedMessages();
  } catch (const std::exception& e) {
    Finding(std::string("exception out of the delivery: ") + e.what(), name);
  }

  for (const Sent& sent : sSent) {
    if (kiln::utility::UTF16to8(kiln::utility::UTF8to16(sent.payload)) != sent.payload) {
      Finding("payload is not UTF-8", sent.name);
    }
    if (sent.name == "com.norvik.eabrowser.event.requestInitInfoStatus") {
      if (AllXMLChars(payload) && RootChildren(sent.payload) != 4) {
        Finding("start-up document does not parse as four parts", sent.payload);
      }
    } else if (sent.name == kHost + "RegisterBrowserStatus" || sent.name == kHost + "OpenIngestDialogStatus") {
      if (RootChildren(sent.payload) < 0) Finding("answer does not parse", sent.payload);
    } else {
      Finding("unexpected event " + sent.name, sent.payload);
    }
  }
  if (VK::ShownMessageBoxes().size() > 1) Finding("the no-runtime warning came twice", name);

  // What one input changed goes with it: the host, the listeners and identity it
  // left with the extension manager, the media infos it registered.
  AC::Terminate();
  PanexManager::ResetForTesting();
  DK::QVProject::GetInstance()->ResetForTesting();
  return 0;
}
