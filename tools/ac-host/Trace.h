// What the reference host prints: one JSON object per line for machines, or the
// same entries laid out for a person (--pretty).
#pragma once

#include <ostream>

#include "RecordJson.h"

namespace AC::tools {

class Trace {
 public:
  // A trace that is off: it writes nothing, and On() tells whoever would build an
  // entry for it not to.
  Trace() = default;
  Trace(std::ostream& out, bool pretty) : mOut(&out), mPretty(pretty) {}

  // Whether entries are written; building one for a trace that is off is wasted work.
  bool On() const { return mOut != nullptr; }

  // entry["trace"] names the kind of entry; the other keys are its content.
  // Nothing happens when the trace is off.
  void Emit(const Json& entry);

 private:
  std::ostream* mOut = nullptr;
  bool mPretty = false;
};

}  // namespace AC::tools
