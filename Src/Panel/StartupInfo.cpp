// The start-up handshake: the panel's start-up information (its extension
// identifier echoed, the preferences and application directories, and a Java
// runtime's bin directory) and the search for that runtime in the registry. The
// person is warned once per session when no runtime is installed.
#include "Panel/GlintLibraryConnector.h"
#include "Panel/PanelText.h"
#include "PanexManager/PanexManager.h"
#include "Protocol/Events.h"
#include "Relay/PathUtils.h"
#include "Relay/RegistryKey.h"
#include "ViewKit/MessageBox.h"
#include "kiln/Directories.h"
#include "kiln/UTFConversion.h"

namespace AC {
namespace {

using String = kiln::UTF16String;

// Set by FindJavaBinDirectory just before the warning and never cleared, so the box appears at
// most once for the life of the process, however many start-up requests arrive.
bool sNoJREMessageShown = false;

}  // namespace

// The extension ID is echoed from the request, or is empty when its tags are missing. The Java
// lookup may show its warning box before the document is built. The UTF-16 document goes out as
// UTF-8 under kInitInfoStatusEvent.
void GlintLibraryConnector::SendInitInfo(const String& eventData) {
  const String document = BuildInitInfoDocument(FindExtensionID(eventData), GetPanelPreferencesDirectory(),
                                                kiln::filesupport::Dir::AppDir().FullPath(), FindJavaBinDirectory());
  PanexManager::DispatchApplicationEvent(std::string(protocol::kInitInfoStatusEvent),
                                         kiln::utility::UTF16to8(document));
}

String GlintLibraryConnector::GetPanelPreferencesDirectory() {
  // Two levels above the preferences directory, joined with "RAD".
  const String base = kiln::filesupport::Dir::PrefDir().Parent().Parent().FullPath();
  return Relay::PathUtils::CombinePaths(base, u"RAD");
}

String GlintLibraryConnector::FindJavaBinDirectory() {
  String result;
  // The vendor runtime key is tried first in the native registry view, then in the 32-bit view.
  // The generic runtime key, reached through its CurrentVersion, is read only when both leave
  // result empty.
  if (!ReadRegistryString(u"Software\\Norvik\\NorvikJRE\\1.6.0.16", u"JavaHome", result)) {
    ReadRegistryString(u"Software\\Wow6432Node\\Norvik\\NorvikJRE\\1.6.0.16", u"JavaHome", result);
  }
  if (result.empty() && !ReadJavaHomeOfCurrentVersion(u"Software\\JavaSoft\\Java Runtime Environment", result)) {
    ReadJavaHomeOfCurrentVersion(u"Software\\Wow6432Node\\JavaSoft\\Java Runtime Environment", result);
  }
  // A JavaHome of "X" becomes "X\bin\"; an empty result stays empty.
  if (!result.empty()) result += u"\\bin\\";
  // After the first warning there is no check on disk: the result goes out as read, empty or not.
  if (sNoJREMessageShown) return result;
  if (!result.empty() && Relay::PathUtils::ExistsOnDisk(result)) return result;
  sNoJREMessageShown = true;
  const kiln::config::Localizer& localizer = kiln::config::Localizer::Get();
  const String caption = localizer.Localize(u"$$$/Tessel/GlintLibraryConnector/NoJREInstalledTitle=Couldn't find JRE");
  const String text = localizer.Localize(
      u"$$$/Tessel/GlintLibraryConnector/NoJREInstalled=Couldn't find any installed Java Runtime Environment(JRE). "
      u"Please install the latest JRE and relaunch Tessel.");
  // The warning does not stop start-up: the result is still returned and sent, whether empty or
  // naming a path not on disk.
  VK::MessageBoxW(text, caption);
  return result;
}

// A CurrentVersion of "V" leads to the JavaHome value under keyPath\V. Returns false if either
// read fails.
bool GlintLibraryConnector::ReadJavaHomeOfCurrentVersion(const String& keyPath, String& value) {
  String version;
  if (!ReadRegistryString(keyPath, u"CurrentVersion", version)) return false;
  return ReadRegistryString(keyPath + u"\\" + version, u"JavaHome", value);
}

bool GlintLibraryConnector::ReadRegistryString(const String& keyPath, const String& valueName, String& value) {
  Relay::RegistryKey key;
  // Negative codes from Open and GetStringValue mean failure.
  if (key.Open(Relay::RegistryRootKeys::kLocalMachine, keyPath, Relay::RegistryKeyAccess::kRead) < 0) return false;
  return key.GetStringValue(valueName, value) >= 0;
}

}  // namespace AC
