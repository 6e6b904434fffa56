/*
 * Members defined out of line: the recorded operation names in call order, and appending the
 * record that RecordCall then fills in.
 */
#include "fakes/RecordingNotifier.h"

namespace fakes {

std::vector<std::string> RecordingNotifier::Operations() const {
  std::vector<std::string> operations;
  for (const Record& record : mRecords) operations.push_back(record.operation);
  return operations;
}

RecordingNotifier::Record& RecordingNotifier::Add(std::string_view operation) {
  mRecords.emplace_back();
  mRecords.back().operation = std::string(operation);
  return mRecords.back();
}

}  // namespace fakes
