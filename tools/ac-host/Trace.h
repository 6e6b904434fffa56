// What the reference host prints: one JSON object per line for machines, or the
// same entries laid out for a person (--pretty).
#pragma once

#include <ostream>

#include "RecordJson.h"

namespace AC::tools {

class Trace {
 public:
  Trace(std::ostream& out, bool pretty) : mOut(out), mPretty(pretty) {}

  // entry["trace"] names the kind of entry; the other keys are its content.
  void Emit(const Json& entry);

 private:
  std::ostream& mOut;
  bool mPretty;
};

}  // namespace AC::tools
