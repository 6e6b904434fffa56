// A message record as the text of its JSON form (tools/common/RecordJson.h), one
// field a line: the field list of that form is the one a test compares records by,
// and EXPECT_EQ on two of these texts shows the differing lines as a diff. Tests
// that include this link ac_tools_common (tests/CMakeLists.txt).
#pragma once

#include <string>

#include "AC/ACMessage.h"
#include "RecordJson.h"

namespace fakes {

inline std::string RecordText(const AC::ACMessage& record) { return AC::tools::ToJson(record).dump(1); }

}  // namespace fakes
