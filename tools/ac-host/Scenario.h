// Plays a scenario: the host's side around the plug-in, action by action.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>

#include "RecordJson.h"

namespace AC::tools {

struct ScenarioOptions {
  bool pretty = false;
  std::optional<std::uint64_t> seed;  // fresh GUIDs from a seeded sequence
  std::string workDirectory;          // empty: a fresh temporary directory, removed afterwards
};

// Returns the process exit status: 0 when every action ran (exceptions that the
// plug-in throws are part of the trace), 2 for a scenario that cannot be read, with
// a message on err naming the line and the field.
int RunScenario(const std::string& scenarioPath, const ScenarioOptions& options, std::ostream& out, std::ostream& err);

class Trace;

// An action that cannot be played (unknown action or field, a field of the wrong
// type, a record that does not read): the field at fault and why. Nothing of the
// action has been done.
class ActionRefused : public std::runtime_error {
 public:
  ActionRefused(std::string field, const std::string& message)
      : std::runtime_error("field \"" + field + "\": " + message), mField(std::move(field)) {}
  const std::string& Field() const { return mField; }

 private:
  std::string mField;
};

// Plays actions of the scenario format one at a time, exactly as `run` plays the
// lines of a scenario, so that live sessions and scenarios share one vocabulary.
// One at a time in a process: the host's side is process-wide.
class ActionPlayer {
 public:
  // Enters the work directory, seeds fresh GUIDs and file times when asked, and
  // sets the host's side up as `run` does.
  ActionPlayer(const ScenarioOptions& options, Trace& trace);
  // Terminates the plug-in if it is initialised, resets the stand-ins and leaves
  // the work directory.
  ~ActionPlayer();
  ActionPlayer(const ActionPlayer&) = delete;
  ActionPlayer& operator=(const ActionPlayer&) = delete;

  // Plays one action as line `line` of the trace. Returns what it did:
  // {"action": kind} with "exception" (what the plug-in threw), "dropped" (a
  // panel event without listener), "count" (messages delivered), or the file of a
  // read-file ("path", "exists", "text"). Throws ActionRefused.
  Json Play(const Json& action, std::size_t line);
  bool Initialized() const;
  // Sees every event dispatched to the panel, after it is traced.
  void SetPanelTap(std::function<void(const std::string& event, const std::string& payload)> tap);

 private:
  struct Session;
  std::unique_ptr<Session> mSession;
};

}  // namespace AC::tools
