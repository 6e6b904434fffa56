#include "fakes/RecordingNotifier.h"

#include <algorithm>

namespace fakes {

std::vector<std::string> RecordingNotifier::Operations() const {
  std::vector<std::string> operations;
  for (const Record& record : mRecords) operations.push_back(record.operation);
  return operations;
}

std::vector<std::string_view> RecordingNotifier::SplitNames(std::string_view names) {
  constexpr std::string_view kBlank = " \t\n";
  if (names.size() >= 2 && names.front() == '(' && names.back() == ')') names = names.substr(1, names.size() - 2);
  std::vector<std::string_view> split;
  while (!names.empty()) {
    const std::size_t comma = names.find(',');
    std::string_view name = names.substr(0, comma);
    name.remove_prefix(std::min(name.find_first_not_of(kBlank), name.size()));
    name = name.substr(0, name.find_last_not_of(kBlank) + 1);
    split.push_back(name);
    if (comma == std::string_view::npos) break;
    names.remove_prefix(comma + 1);
  }
  return split;
}

RecordingNotifier::Record& RecordingNotifier::Add(const char* operation) {
  mRecords.emplace_back();
  mRecords.back().operation = operation;
  return mRecords.back();
}

}  // namespace fakes
