/*
 * Plays scenario actions against the plug-in's host side. Player installs observers on panel
 * events, logs, station posts, dispatcher calls and registrations, and while the trace is on each
 * of them becomes a trace entry. Each action is looked up in a static handler table, its fields
 * are checked before anything runs, and what it did is collected in mDone. RunScenario reads a
 * file of JSON lines, enters a WorkDirectory and plays the lines until one is refused.
 * ActionPlayer wraps the same Player in a Session for live use and turns refusals into
 * ActionRefused. Start must come before Play, and Finish ends the host's side.
 */
#include "Scenario.h"

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>
#include <vector>

#include <xercesc/dom/DOMException.hpp>

#include "AC/AssetConnector.h"
#include "AC/MediaCollectionMessages.h"
#include "Deck/Project.h"
#include "NotifierCalls.h"
#include "PanexManager/PanexManager.h"
#include "Relay/Log.h"
#include "Relay/RegistryKey.h"
#include "Relay/Station.h"
#include "Relay/StringUtils.h"
#include "ShelfDispatcher/ShelfDispatcher.h"
#include "StandIns/StandIns.h"
#include "Trace.h"
#include "ViewKit/MessageBox.h"
#include "kiln/ContainedFolder.h"
#include "kiln/Directories.h"
#include "kiln/UTFConversion.h"

namespace AC::tools {
namespace {

namespace fs = std::filesystem;
using kiln::filesupport::ContainedFolder;

// The largest file that read-file prints or panel-event reads as a payload: far
// beyond any panel document, and within a live session's largest frame.
constexpr std::size_t kMaxFileBytes = 64u << 20;

// A plain struct, not a std::exception, so Play's catch of std::exception never records it as a
// plug-in exception; it reaches RunScenario or ActionPlayer::Play as a refusal.
struct ScenarioError {
  std::string field;
  std::string message;
};

// The station messages of the media collection by id: class name and record.
struct StationClass {
  std::string name;
  // Downcasts the message to this class to read its record, so it may be called only for a message
  // whose id maps to this entry.
  const ACMessage& (*payload)(const Relay::Message&);
  void (*post)(const ACMessage&);
};

template <class T>
StationClass ClassOf(const char* name) {
  return {name, [](const Relay::Message& m) -> const ACMessage& { return static_cast<const T&>(m).GetMessage(); },
          [](const ACMessage& record) {
            // Wraps the record in message class T and posts it to the station that
            // AC::GetMCVadurUvizivozeDtation returns, the same station the post observer traces in
            // full.
            Relay::StationUtils::PostMessageToUIThread(AC::GetMCVadurUvizivozeDtation(), T(record), true);
          }};
}

// Built once, on first use, from the two class lists. It is keyed by message id for the post
// observer and searched by name in FindClass.
const std::map<Relay::MessageID, StationClass>& StationClasses() {
  static const std::map<Relay::MessageID, StationClass> sClasses = [] {
    std::map<Relay::MessageID, StationClass> classes;
// Each listed class adds its ID and its stringified name; since emplace never overwrites, a
// repeated ID keeps its first class.
#define AC_HOST_CLASS(Name) classes.emplace(AC::Name::ID(), ClassOf<AC::Name>(#Name));
    AC_MC_NOTIFICATION_CLASSES(AC_HOST_CLASS)
    AC_MC_REQUEST_CLASSES(AC_HOST_CLASS)
#undef AC_HOST_CLASS
    return classes;
  }();
  return sClasses;
}

// A linear scan, because the map is keyed by id. It returns null for an unknown name, and the
// pointer stays valid because the map is static.
const StationClass* FindClass(const std::string& name) {
  for (const auto& [id, stationClass] : StationClasses()) {
    if (stationClass.name == name) return &stationClass;
  }
  return nullptr;
}

Json ArgumentsToJson(const SHD::DispatcherCall& call) {
  Json arguments = Json::object();
  for (const SHD::Argument& argument : call.arguments) {
    // The alternative held by each argument picks its own ToJson overload.
    arguments[argument.name] = std::visit([](const auto& value) { return ToJson(value); }, argument.value);
  }
  return arguments;
}

// Returns a reference into the action, so a large string is not copied; it is valid only while the
// action lives. A missing key and a non-string value both throw with the key as the field.
const std::string& RequireStringRef(const Json& action, const char* key) {
  const auto found = action.find(key);
  if (found == action.end()) throw ScenarioError{key, "missing"};
  if (!found->is_string()) throw ScenarioError{key, "expected a string"};
  return found->get_ref<const std::string&>();
}

std::string RequireString(const Json& action, const char* key) { return RequireStringRef(action, key); }

class Player {
 public:
  Player(Trace& trace) : mTrace(trace) {}

  // Call with the work directory as the current directory.
  void Start() {
    // The root is an empty path, read against the current directory, which is why Start must run
    // inside the work directory.
    mFiles = std::make_unique<ContainedFolder>(std::string());
    // Binds the calling thread; Play later checks through CheckUIThread that it runs on this same
    // thread.
    Relay::StationUtils::BindUIThread();
    // Directories inside the work directory, so that traces name no path of the
    // machine; a scenario may set others.
    kiln::filesupport::Dir::SetAppDir(u"app");
    kiln::filesupport::Dir::SetPrefDir(u"prefs/Tessel/Preferences");
    // Entries are built only for a trace that is on: a live session without one
    // plays every frame without them.
    PanexManager::SetEventSink([this](const std::string& event, const std::string& payload) {
      if (mTrace.On()) mTrace.Emit(Json{{"trace", "panel"}, {"event", event}, {"payload", payload}});
      if (mPanelTap) mPanelTap(event, payload);
    });
    PanexManager::SetBrowserIDObserver([this](const std::string& id) {
      if (mTrace.On()) mTrace.Emit(Json{{"trace", "browser-id"}, {"browserID", id}});
    });
    PanexManager::SetListenerObserver([this](bool added, const kiln::UTF16String& event) {
      if (!mTrace.On()) return;
      mTrace.Emit(Json{{"trace", added ? "listener-added" : "listener-removed"}, {"event", Utf8(event)}});
    });
    VK::SetMessageBoxObserver([this](const VK::MessageBoxRecord& box) {
      if (!mTrace.On()) return;
      mTrace.Emit(Json{{"trace", "message-box"}, {"text", Utf8(box.text)}, {"caption", Utf8(box.caption)}});
    });
    Relay::Log::SetObserver([this](const Relay::Log::Entry& entry) {
      if (!mTrace.On()) return;
      mTrace.Emit(Json{{"trace", "log"},
                       {"level", Relay::Log::LevelName(entry.level)},
                       {"source", entry.source},
                       {"text", entry.text}});
    });
    Relay::StationUtils::SetPostObserver([this](const Relay::ImmutableString& station, const Relay::Message& message) {
      if (!mTrace.On()) return;
      // Conduit events and listener changes are traced on any station, before the station filter
      // below drops everything else.
      if (message.GetMessageID() == PanexManager::ConduitEvent::ID()) {
        const auto& event = static_cast<const PanexManager::ConduitEvent&>(message);
        mTrace.Emit(Json{{"trace", "posted"},
                         {"station", station.str()},
                         {"class", "ConduitEvent"},
                         {"eventType", Utf8(event.GetEventType())},
                         {"eventData", Utf8(event.GetEventData())}});
        return;
      }
      if (message.GetMessageID() == PanexManager::AddConduitListenerEvent::ID() ||
          message.GetMessageID() == PanexManager::RemoveConduitListenerEvent::ID()) {
        const bool add = message.GetMessageID() == PanexManager::AddConduitListenerEvent::ID();
        mTrace.Emit(Json{{"trace", "posted"},
                         {"station", station.str()},
                         {"class", add ? "AddConduitListenerEvent" : "RemoveConduitListenerEvent"}});
        return;
      }
      // Messages on any other station end here, after the two conduit cases above.
      if (station != AC::GetMCVadurUvizivozeDtation()) return;  // the host's own stations stay quiet
      const auto found = StationClasses().find(message.GetMessageID());
      Json entry{{"trace", "posted"}, {"station", station.str()}};
      // A class absent from the table is traced by type name only; a known class also carries its
      // record.
      if (found == StationClasses().end()) {
        entry["class"] = Relay::TypeNameOf(typeid(message));
      } else {
        entry["class"] = found->second.name;
        entry["record"] = ToJson(found->second.payload(message));
      }
      mTrace.Emit(entry);
    });
    SHD::SetDispatcherCallObserver([this](const SHD::DispatcherCall& call) {
      if (!mTrace.On()) return;
      mTrace.Emit(Json{{"trace", "dispatcher"},
                       {"dispatcher", call.dispatcher},
                       {"operation", call.operation},
                       {"arguments", ArgumentsToJson(call)}});
    });
    DK::QVProject::GetInstance()->SetRegistrationObserver([this](const boost::shared_ptr<DK::AssetMediaInfo>& info) {
      if (mTrace.On()) mTrace.Emit(Json{{"trace", "registered"}, {"mediaInfo", ToJson(info)}});
    });
  }

  void Finish() {
    // Terminates only if the plug-in is initialised, so Finish is correct after a terminate action
    // or when no initialize was played.
    if (mInitialized) AC::Terminate();
    mInitialized = false;
    // Every stand-in as a fresh process has it, the GUID sequence and the file
    // times included, so that a session served after this one starts clean.
    StandIns::ResetAllForTesting();
  }

  // Returns what the action did (see ActionPlayer::Play).
  Json Play(const Json& action, std::size_t line) {
    Relay::StationUtils::CheckUIThread("ac-host: playing an action");
    // Every check up to the loop below runs before anything is traced or played, so a refused
    // action leaves no trace entry and has no effect.
    if (!action.is_object()) throw ScenarioError{"", "expected an object"};
    const std::string kind = RequireString(action, "action");
    const auto handler = Handlers().find(kind);
    if (handler == Handlers().end()) throw ScenarioError{"action", "unknown action \"" + kind + "\""};
    for (const auto& [key, value] : action.items()) {
      if (key != "action" && !handler->second.keys.count(key)) throw ScenarioError{key, "not a field of " + kind};
    }
    if (mTrace.On()) {
      Json entry{{"trace", "action"}, {"line", line}, {"action", kind}};
      // Only these identifying fields are copied into the entry; large payloads stay out of the
      // trace.
      for (const char* key : {"operation", "class", "path", "text", "name", "message"}) {
        if (action.contains(key)) entry[key] = action[key];
      }
      mTrace.Emit(entry);
    }
    // Reset for each action; the handlers add keys such as "count" or "dropped".
    mDone = Json{{"action", kind}};
    try {
      handler->second.run(*this, action);
    } catch (const ScenarioError&) {
      throw;
    } catch (const JsonFieldError&) {
      throw;
    } catch (const std::exception& e) {
      mTrace.Emit(Json{{"trace", "exception"}, {"line", line}, {"what", e.what()}});
      mDone["exception"] = e.what();
    } catch (const xercesc::DOMException& e) {
      // The DOM's own errors (an invalid element name, say) are no std::exception.
      const std::string what = "DOM error " + std::to_string(e.code) + ": " + Utf8(Relay::MakeString(e.getMessage()));
      mTrace.Emit(Json{{"trace", "exception"}, {"line", line}, {"what", what}});
      mDone["exception"] = what;
    }
    // Moving the record out leaves mDone moved-from until the next Play resets it.
    return std::move(mDone);
  }

  bool Initialized() const { return mInitialized; }
  void SetPanelTap(std::function<void(const std::string&, const std::string&)> tap) { mPanelTap = std::move(tap); }

 private:
  struct Handler {
    std::set<std::string> keys;
    std::function<void(Player&, const Json&)> run;
  };

  static const std::map<std::string, Handler>& Handlers() {
    // The keys are the fields allowed besides "action"; an empty set allows "action" alone.
    static const std::map<std::string, Handler> sHandlers = {
        {"comment", {{"text"}, [](Player&, const Json&) {}}},
        {"setting",
         {{"mediaCollection", "browser", "appDir", "prefDir"},
          [](Player&, const Json& a) {
            // Every field is read before any is applied: a refused action changes nothing.
            bool mediaCollection = false, browser = false;
            kiln::UTF16String appDir, prefDir;
            if (a.contains("mediaCollection")) {
              FromJson(a["mediaCollection"], "mediaCollection", mediaCollection);
            }
            if (a.contains("browser")) FromJson(a["browser"], "browser", browser);
            if (a.contains("appDir")) FromJson(a["appDir"], "appDir", appDir);
            if (a.contains("prefDir")) FromJson(a["prefDir"], "prefDir", prefDir);
            if (a.contains("mediaCollection")) {
              DK::QVUtilities::SetNeedEnableMediaCollection(mediaCollection);
            }
            if (a.contains("browser")) PanexManager::SetHasBrowser(browser);
            if (a.contains("appDir")) kiln::filesupport::Dir::SetAppDir(appDir);
            if (a.contains("prefDir")) kiln::filesupport::Dir::SetPrefDir(prefDir);
          }}},
        {"registry",
         {{"key", "name", "value"},
          [](Player&, const Json& a) {
            kiln::UTF16String key, name, value;
            // A missing field becomes a null Json, so FromJson decides whether that is acceptable.
            FromJson(a.value("key", Json()), "key", key);
            FromJson(a.value("name", Json()), "name", name);
            FromJson(a.value("value", Json()), "value", value);
            Relay::RegistryKey::SetStringValueForTesting(Relay::RegistryRootKeys::kLocalMachine, key, name, value);
          }}},
        {"panel-event",
         {{"name", "payload", "payloadFile"},
          [](Player& p, const Json& a) {
            const std::string name = RequireString(a, "name");
            // A payload given in the action is read where it is: it may be most of a
            // frame, and a copy would hold it twice while it plays.
            std::string fromFile;
            // Points at the empty fromFile by default, so an event given neither payload nor
            // payloadFile is delivered with an empty payload.
            const std::string* payload = &fromFile;
            if (a.contains("payloadFile")) {
              // Giving both fields is refused before any file is read.
              if (a.contains("payload")) throw ScenarioError{"payloadFile", "give payload or payloadFile"};
              // Read returns an empty string on success and a reason otherwise, and it reads at
              // most kMaxFileBytes.
              const std::string why = p.Files().Read(RequireString(a, "payloadFile"), kMaxFileBytes, fromFile);
              if (!why.empty()) throw ScenarioError{"payloadFile", "cannot read the file: " + why};
            } else if (a.contains("payload")) {
              payload = &RequireStringRef(a, "payload");
            }
            // An event that is not delivered is traced and marked as dropped, not refused: the
            // action itself was valid.
            if (!PanexManager::DeliverPanelEvent(kiln::utility::UTF8to16(name), kiln::utility::UTF8to16(*payload))) {
              p.mTrace.Emit(Json{{"trace", "panel-event-dropped"}, {"event", name}});
              p.mDone["dropped"] = true;
            }
          }}},
        {"extension-manager",
         {{"message"},
          [](Player&, const Json& a) {
            const std::string message = RequireString(a, "message");
            if (message == "AddConduitListenerEvent") {
              PanexManager::PostAddConduitListenerEvent();
            } else if (message == "RemoveConduitListenerEvent") {
              PanexManager::PostRemoveConduitListenerEvent();
            } else {
              throw ScenarioError{"message", "unknown extension manager message \"" + message + "\""};
            }
          }}},
        {"write-file",
         {{"path", "text"},
          [](Player& p, const Json& a) {
            const std::string path = RequireString(a, "path");
            const std::string& text = RequireStringRef(a, "text");
            // MayReplace lets the write overwrite an existing file; any other failure refuses the
            // action with the reason that Write gives.
            if (std::string why = p.Files().Write(path, text, ContainedFolder::Existing::MayReplace); !why.empty()) {
              throw ScenarioError{"path", why};
            }
          }}},
        {"read-file",
         {{"path"},
          [](Player& p, const Json& a) {
            const std::string path = RequireString(a, "path");
            std::string text;
            ContainedFolder::Problem problem = ContainedFolder::Problem::None;
            const std::string why = p.Files().Read(path, kMaxFileBytes, text, &problem);
            // A missing file is no refusal: it is reported with "exists" set to false. Any other
            // problem refuses the action.
            if (problem != ContainedFolder::Problem::None && problem != ContainedFolder::Problem::Missing) {
              throw ScenarioError{"path", why};
            }
            Json entry{{"trace", "file"}, {"path", path}, {"exists", why.empty()}};
            if (why.empty()) entry["text"] = std::move(text);
            p.mTrace.Emit(entry);
            for (const char* key : {"path", "exists", "text"}) {
              // The caller gets the same path, exists and text that the trace shows.
              if (entry.contains(key)) p.mDone[key] = entry[key];
            }
          }}},
        {"initialize",
         {{},
          [](Player& p, const Json&) {
            AC::Initialize();
            // The flag lets notify refuse early and lets Finish decide whether to terminate.
            p.mInitialized = true;
          }}},
        {"terminate",
         {{},
          [](Player& p, const Json&) {
            AC::Terminate();
            p.mInitialized = false;
          }}},
        {"enable", {{}, [](Player&, const Json&) { AC::Enable(); }}},
        {"disable", {{}, [](Player&, const Json&) { AC::Disable(); }}},
        {"notify",
         {{"operation", "arguments"},
          [](Player& p, const Json& a) {
            const std::string operation = RequireString(a, "operation");
            DK::IAssetLibraryNotifier* notifier = DK::QVProject::GetInstance()->GetAssetLibraryNotifier();
            // Refused before any call when initialize has not been played or the project gives no
            // notifier.
            if (!p.mInitialized || !notifier) {
              throw ScenarioError{"operation", "the project has no notifier: initialize first"};
            }
            // The arguments default to an empty object, so every parameter takes its default;
            // errors from CallNotifier name fields as "arguments.<name>".
            CallNotifier(*notifier, operation, a.value("arguments", Json::object()), "arguments");
          }}},
        {"post",
         {{"class", "record"},
          [](Player&, const Json& a) {
            const std::string name = RequireString(a, "class");
            const StationClass* stationClass = FindClass(name);
            if (!stationClass) throw ScenarioError{"class", "unknown message class \"" + name + "\""};
            // Default-constructed when no record is given.
            ACMessage record;
            if (a.contains("record")) FromJson(a["record"], "record", record);
            stationClass->post(record);
          }}},
        {"deliver",
         {{"count"},
          [](Player& p, const Json& a) {
            // The largest size_t is used when no count is given.
            std::size_t count = static_cast<std::size_t>(-1);
            if (a.contains("count")) {
              // Negative, fractional and non-numeric counts are all refused.
              if (!a["count"].is_number_unsigned()) throw ScenarioError{"count", "expected a count"};
              count = a["count"].get<std::size_t>();
            }
            // The number actually delivered, which may be smaller than the count asked for.
            const std::size_t delivered = Relay::StationUtils::DeliverPostedMessages(count);
            if (p.mTrace.On()) p.mTrace.Emit(Json{{"trace", "delivered"}, {"count", delivered}});
            p.mDone["count"] = delivered;
          }}},
    };
    return sHandlers;
  }

  // The work directory, for the files that actions name: they stay inside it.
  const ContainedFolder& Files() const { return *mFiles; }

  Trace& mTrace;
  std::unique_ptr<ContainedFolder> mFiles;
  bool mInitialized = false;
  // Reset at the start of each Play and moved out at its end.
  Json mDone;  // what the action being played did
  // Set through SetPanelTap; it is called by the panel event sink that Start installs.
  std::function<void(const std::string&, const std::string&)> mPanelTap;
};

// Runs in a directory of its own so that relative paths in the scenario (media
// files, sidecars, rough cuts) land there and the trace stays the same from run to
// run.
class WorkDirectory {
 public:
  // The previous directory is recorded first so the destructor can return to it. mkdtemp replaces
  // the XXXXXX in place. Only a directory made here is owned and removed; a given directory is
  // created if missing and then kept.
  explicit WorkDirectory(const std::string& given) : mPrevious(fs::current_path()) {
    if (given.empty()) {
      std::string pattern = (fs::temp_directory_path() / "ac-host-XXXXXX").string();
      if (!mkdtemp(pattern.data())) throw std::runtime_error("cannot create a work directory");
      mPath = pattern;
      mOwned = true;
    } else {
      mPath = given;
      fs::create_directories(mPath);
    }
    fs::current_path(mPath);
  }
  ~WorkDirectory() {
    std::error_code ignored;
    // The error_code overloads keep the destructor from throwing.
    fs::current_path(mPrevious, ignored);
    if (mOwned) fs::remove_all(mPath, ignored);
  }

 private:
  fs::path mPrevious;
  fs::path mPath;
  bool mOwned = false;
};

// Records nest a few levels (a rough cut's items, their sub-items, custom metadata);
// a line nested deeper is refused while it is parsed, before copying, reading or
// printing it, all of which recurse, can exhaust the stack.
constexpr int kMaxNesting = 64;

}  // namespace

// Every line is read before the work directory is entered, so a relative scenario path resolves
// against the caller's directory.
int RunScenario(const std::string& scenarioPath, const ScenarioOptions& options, std::ostream& out, std::ostream& err) {
  std::ifstream file(scenarioPath, std::ios::binary);
  if (!file) {
    err << "ac-host: cannot read scenario " << scenarioPath << '\n';
    return 2;
  }
  std::vector<std::string> lines;
  for (std::string line; std::getline(file, line);) lines.push_back(line);

  WorkDirectory directory(options.workDirectory);
  // Seeding happens before Start, so even the first GUIDs come from the seeded sequence.
  if (options.seed) {
    kiln::utility::Guid::SeedUniqueSequence(*options.seed);
    DK::QVLibrarySupport::SetFixedFileTime(u"2000-01-01T00:00:00Z");
  }
  Trace trace(out, options.pretty);
  Player player(trace);
  player.Start();
  int status = 0;
  for (std::size_t i = 0; i < lines.size() && status == 0; ++i) {
    const std::size_t number = i + 1;
    // getline keeps a trailing '\r', so the blank-line test counts it as whitespace.
    if (lines[i].find_first_not_of(" \t\r") == std::string::npos) continue;
    try {
      // Line numbers start at 1, and kMaxNesting refuses deeply nested lines while they are
      // parsed.
      player.Play(ParseJson(lines[i], kMaxNesting), number);
    } catch (const JsonInputError& e) {
      err << scenarioPath << ":" << number << ": " << e.what() << '\n';
      status = 2;
    } catch (const ScenarioError& e) {
      err << scenarioPath << ":" << number << ": field \"" << e.field << "\": " << e.message << '\n';
      status = 2;
    } catch (const JsonFieldError& e) {
      err << scenarioPath << ":" << number << ": field \"" << e.Field() << "\": " << e.Message() << '\n';
      status = 2;
    }
  }
  player.Finish();
  return status;
}

// The directory is declared before the player, so it is entered before Start and left only after
// ~Session has run Finish.
struct ActionPlayer::Session {
  Session(const ScenarioOptions& options, Trace& trace) : directory(options.workDirectory), player(trace) {
    if (options.seed) {
      kiln::utility::Guid::SeedUniqueSequence(*options.seed);
      DK::QVLibrarySupport::SetFixedFileTime(u"2000-01-01T00:00:00Z");
    }
    player.Start();
  }
  ~Session() { player.Finish(); }

  WorkDirectory directory;
  Player player;
};

ActionPlayer::ActionPlayer(const ScenarioOptions& options, Trace& trace)
    : mSession(std::make_unique<Session>(options, trace)) {}

ActionPlayer::~ActionPlayer() = default;

// Turns both kinds of refusal into ActionRefused; exceptions from the plug-in were already
// absorbed by Player::Play.
Json ActionPlayer::Play(const Json& action, std::size_t line) {
  try {
    return mSession->player.Play(action, line);
  } catch (const ScenarioError& e) {
    throw ActionRefused(e.field, e.message);
  } catch (const JsonFieldError& e) {
    throw ActionRefused(e.Field(), e.Message());
  }
}

bool ActionPlayer::Initialized() const { return mSession->player.Initialized(); }

void ActionPlayer::SetPanelTap(std::function<void(const std::string& event, const std::string& payload)> tap) {
  mSession->player.SetPanelTap(std::move(tap));
}

}  // namespace AC::tools
