#include "Common/FailureReport.h"

#include <exception>

#include <xercesc/dom/DOMException.hpp>
#include <xercesc/util/XMLException.hpp>

#include "Relay/Log.h"
#include "kiln/UTFConversion.h"

namespace AC {
namespace {

std::string Narrow(const XMLCh* text) { return text ? kiln::utility::UTF16to8(std::u16string_view(text)) : ""; }

}  // namespace

std::string DescribeCurrentException() noexcept {
  try {
    try {
      throw;
    } catch (const std::exception& e) {
      return e.what();
    } catch (const xercesc::DOMException& e) {
      return "DOM error " + std::to_string(e.code) + ": " + Narrow(e.getMessage());
    } catch (const xercesc::XMLException& e) {
      return "XML error: " + Narrow(e.getMessage());
    } catch (...) {
      return "an exception of unknown type";
    }
  } catch (...) {
    // Describing it failed too (memory ran out): say so without allocating more.
    return {};
  }
}

void ReportFailure(const char* source, const std::string& subject, const std::string& what) noexcept {
  try {
    Relay::Log::Write(Relay::Log::Level::kError, source, subject + ": " + (what.empty() ? "unknown failure" : what));
  } catch (...) {
    // Only memory can run out here; the entry is lost, as the log's own would be.
  }
}

}  // namespace AC
