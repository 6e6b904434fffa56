// Validates what a panel sends against the schema of requests
// (schema/browserMessage.xsd) with the XML parser's own schema validation, for
// `ac-host serve --validate`. The host's reader is lenient; this tells a panel's
// author where a request leaves the format, and changes nothing the host does.
//
//   RequestValidator validator(schemaFolder / "browserMessage.xsd");
//   const RequestValidator::Finding finding = validator.Check(payload);
//   if (!finding.valid) report(finding.line, finding.column, finding.message);
//
// The grammar is loaded once, in the constructor, from the schema's file and the
// files it includes, which must lie in the same folder; a payload never loads a
// grammar, an entity or a DTD of its own. A payload is scanned by a hardened parser
// that builds no document (Deck's HardenedSAXParser: the rules of the host's reader,
// no DOCTYPE, nesting bounded as that reader bounds it), kept from one payload to the
// next. The host must have initialised Xerces
// and keep it initialised while the validator lives. One thread at a time.
#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

namespace AC::tools {

class RequestValidator {
 public:
  // Throws std::runtime_error naming the file and the reason when the schema
  // cannot be read or does not load as a grammar.
  explicit RequestValidator(const std::string& schemaFile);
  ~RequestValidator();
  RequestValidator(const RequestValidator&) = delete;
  RequestValidator& operator=(const RequestValidator&) = delete;

  struct Finding {
    bool valid = true;
    // Where the first fault was seen (from 1), and what the parser or the schema
    // says of it; 0 and empty when valid.
    std::size_t line = 0;
    std::size_t column = 0;
    std::string message;
  };
  // The payload as UTF-8 (whatever its declaration names, as the host reads it as
  // text). The first fault ends the check. Throws only std::bad_alloc.
  Finding Check(std::string_view payload);

  struct Impl;

 private:
  std::unique_ptr<Impl> mImpl;
};

}  // namespace AC::tools
