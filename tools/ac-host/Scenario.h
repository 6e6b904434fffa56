// Plays a scenario: the host's side around the plug-in, action by action.
#pragma once

#include <cstdint>
#include <optional>
#include <ostream>
#include <string>

namespace AC::tools {

struct ScenarioOptions {
  bool pretty = false;
  std::optional<std::uint64_t> seed;  // fresh GUIDs from a seeded sequence
  std::string workDirectory;          // empty: a fresh temporary directory, removed afterwards
};

// Returns the process exit status: 0 when every action ran (exceptions that the
// plug-in throws are part of the trace), 2 for a scenario that cannot be read, with
// a message on err naming the line and the field.
int RunScenario(const std::string& scenarioPath, const ScenarioOptions& options, std::ostream& out,
                std::ostream& err);

}  // namespace AC::tools
