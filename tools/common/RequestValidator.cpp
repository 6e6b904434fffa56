#include "RequestValidator.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <new>
#include <stdexcept>
#include <vector>

#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/internal/XMLScanner.hpp>
#include <xercesc/sax/ErrorHandler.hpp>
#include <xercesc/sax/Locator.hpp>
#include <xercesc/sax/SAXParseException.hpp>
#include <xercesc/util/OutOfMemoryException.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>
#include <xercesc/validators/common/Grammar.hpp>

#include "AC/ACMessageLimits.h"
#include "Deck/HardenedSAXParser.h"
#include "kiln/ContainedFolder.h"
#include "kiln/UTFConversion.h"

namespace AC::tools {
namespace {

namespace fs = std::filesystem;

// The schema's files are a few kilobytes each; anything larger is not ours.
constexpr std::size_t kMaxSchemaFileBytes = std::size_t{1} << 20;

std::string Narrow(const XMLCh* text) {
  return text ? kiln::utility::UTF16to8(std::u16string_view(text)) : std::string();
}

std::u16string Widen(const std::string& text) { return kiln::utility::UTF8to16(text); }

// Keeps the first error; warnings are no faults.
class FirstError final : public xercesc::ErrorHandler {
 public:
  void warning(const xercesc::SAXParseException&) override {}
  void error(const xercesc::SAXParseException& exception) override { Keep(exception); }
  void fatalError(const xercesc::SAXParseException& exception) override { Keep(exception); }
  void resetErrors() override { mFinding = {}; }

  const RequestValidator::Finding& Found() const { return mFinding; }

 private:
  void Keep(const xercesc::SAXParseException& exception) {
    if (!mFinding.valid) return;
    mFinding.valid = false;
    mFinding.line = static_cast<std::size_t>(exception.getLineNumber());
    mFinding.column = static_cast<std::size_t>(exception.getColumnNumber());
    mFinding.message = Narrow(exception.getMessage());
  }

  RequestValidator::Finding mFinding;
};

// While the grammar loads: the files the schema includes, read from the schema's
// own folder through the one containment check, and nothing else.
class SchemaFolderResolver final : public xercesc::XMLEntityResolver {
 public:
  explicit SchemaFolderResolver(const fs::path& folder) : mFolder(folder.string()) {}

  // The file's bytes, which live as long as the resolver.
  const std::string& Read(const std::string& name) {
    std::string bytes;
    const std::string refused = mFolder.Read(name, kMaxSchemaFileBytes, bytes);
    if (!refused.empty()) throw std::runtime_error(name + ": " + refused);
    mTexts.push_back(std::make_unique<std::string>(std::move(bytes)));
    return *mTexts.back();
  }

  xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier* resource) override {
    if (!resource || resource->getResourceIdentifierType() != xercesc::XMLResourceIdentifier::SchemaInclude ||
        !resource->getSystemId()) {
      return nullptr;  // with default resolution off, nothing is opened
    }
    const std::string name = Narrow(resource->getSystemId());
    const std::string& text = Read(name);
    const auto id = Widen(name);
    return new xercesc::MemBufInputSource(reinterpret_cast<const XMLByte*>(text.data()), text.size(), id.c_str(),
                                          false);
  }

 private:
  kiln::filesupport::ContainedFolder mFolder;
  std::vector<std::unique_ptr<std::string>> mTexts;
};

// The hardened parser, validating against the grammar it cached, and saying where
// it stopped when a payload is refused outright (a DOCTYPE, too deep). It builds
// no document: a check needs only the faults, and a document would cost more than
// the validation. A refusal is thrown from the parser's own handlers, the way a SAX
// application stops a parse; the next parse starts afresh, and the cached grammar
// stays.
class ValidatingParser final : public DK::HardenedSAXParser {
 public:
  ValidatingParser() : DK::HardenedSAXParser(static_cast<std::size_t>(kMaxMessageElementDepth)) {
    setValidationScheme(Val_Always);
    setDoNamespaces(true);
    setDoSchema(true);
    // Only the grammar loaded at the start is used; a payload's xsi:schemaLocation
    // loads nothing and adds nothing.
    setLoadSchema(false);
    useCachedGrammarInParse(true);
    cacheGrammarFromParse(false);
    setValidationSchemaFullChecking(false);
    // The schema of requests declares no keys.
    setIdentityConstraintChecking(false);
  }

  // Where the parse was stopped from outside the scanner, which forgets its
  // position as the stop leaves it; 0, 0 when it was not.
  std::pair<std::size_t, std::size_t> StoppedAt() const { return mStoppedAt; }

  void startDocument() override {
    mStoppedAt = {0, 0};
    DK::HardenedSAXParser::startDocument();
  }
  void doctypeDecl(const xercesc::DTDElementDecl& elemDecl, const XMLCh* publicId, const XMLCh* systemId,
                   bool hasIntSubset, bool hasExtSubset) override {
    Remember();
    DK::HardenedSAXParser::doctypeDecl(elemDecl, publicId, systemId, hasIntSubset, hasExtSubset);
  }
  // The check needs no text: the scanner hands it to the validator itself, and the
  // parser would only pass it on to a handler that does nothing with it.
  void docCharacters(const XMLCh*, XMLSize_t, bool) override {}
  void startElement(const xercesc::XMLElementDecl& elemDecl, unsigned int urlId, const XMLCh* elemPrefix,
                    const xercesc::RefVectorOf<xercesc::XMLAttr>& attrList, XMLSize_t attrCount, bool isEmpty,
                    bool isRoot) override {
    try {
      DK::HardenedSAXParser::startElement(elemDecl, urlId, elemPrefix, attrList, attrCount, isEmpty, isRoot);
    } catch (const DK::XMLParseRejected&) {
      Remember();
      throw;
    }
  }

 private:
  void Remember() {
    const xercesc::Locator* locator = getScanner().getLocator();
    mStoppedAt = {static_cast<std::size_t>(locator->getLineNumber()),
                  static_cast<std::size_t>(locator->getColumnNumber())};
  }

  std::pair<std::size_t, std::size_t> mStoppedAt{0, 0};
};

// The payload in UTF-16, which the scanner reads without transcoding it: Xerces'
// UTF-8 transcoder takes a tenth of a check, where ASCII, nearly all of a request,
// widens in blocks that the compiler vectorises, and the rest goes through the one
// UTF-8 conversion. False, and out unspecified, when the payload is not well-formed
// UTF-8: the scanner then reads the bytes themselves and reports the fault where it
// lies, as it always did.
bool Widened(std::string_view payload, std::u16string& out) {
  constexpr std::size_t kBlock = 16;
  const auto isAscii = [](char byte) { return static_cast<unsigned char>(byte) < 0x80; };
  // UTF-16 takes no more code units than UTF-8 takes bytes.
  out.resize(payload.size());
  char16_t* to = out.data();
  std::size_t at = 0;
  while (at < payload.size()) {
    for (; at + kBlock <= payload.size(); at += kBlock, to += kBlock) {
      unsigned char block[kBlock];  // a copy, so that no store into out may alias it
      std::memcpy(block, payload.data() + at, kBlock);
      unsigned char high = 0;
      for (const unsigned char byte : block) high |= byte;
      if (high & 0x80) break;
      std::copy(block, block + kBlock, to);
    }
    for (; at < payload.size() && isAscii(payload[at]); ++at) *to++ = static_cast<char16_t>(payload[at]);
    // A run of other bytes holds whole sequences only, as their every byte is one.
    const std::size_t start = at;
    while (at < payload.size() && !isAscii(payload[at])) ++at;
    if (at == start) continue;
    const std::string_view run = payload.substr(start, at - start);
    const std::u16string converted = kiln::utility::UTF8to16(run);
    // The conversion is lossless for well-formed text and gives U+FFFD for each
    // fault: a replacement character more than the run spells out is one.
    const auto replacements = std::count(converted.begin(), converted.end(), u'\uFFFD');
    if (replacements > 0) {
      constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
      std::ptrdiff_t spelled = 0;
      for (std::size_t found = run.find(kReplacement); found != std::string_view::npos;
           found = run.find(kReplacement, found + kReplacement.size())) {
        ++spelled;
      }
      if (replacements != spelled) return false;
    }
    to = std::copy(converted.begin(), converted.end(), to);
  }
  out.resize(static_cast<std::size_t>(to - out.data()));
  return true;
}

}  // namespace

struct RequestValidator::Impl {
  ValidatingParser parser;
  // The payload in UTF-16, kept from one check to the next for its capacity.
  std::u16string wide;
};

RequestValidator::RequestValidator(const std::string& schemaFile) : mImpl(std::make_unique<Impl>()) {
  const fs::path file = fs::absolute(schemaFile);
  const std::string name = file.filename().string();
  ValidatingParser& parser = mImpl->parser;
  // While the grammar loads, its includes come from its folder; then the parser's
  // own refusal of every entity is back.
  xercesc::XMLEntityResolver* const refusing = parser.getXMLEntityResolver();
  try {
    SchemaFolderResolver resolver(file.parent_path());
    const std::string& text = resolver.Read(name);
    FirstError errors;
    parser.setErrorHandler(&errors);
    parser.setXMLEntityResolver(&resolver);
    const auto id = Widen(name);
    xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(text.data()), text.size(), id.c_str(), false);
    const xercesc::Grammar* grammar = nullptr;
    try {
      grammar = parser.loadGrammar(source, xercesc::Grammar::SchemaGrammarType, true);
    } catch (...) {
      parser.setXMLEntityResolver(refusing);
      parser.setErrorHandler(nullptr);
      throw;
    }
    parser.setXMLEntityResolver(refusing);
    parser.setErrorHandler(nullptr);
    if (!errors.Found().valid) {
      const Finding& fault = errors.Found();
      throw std::runtime_error("line " + std::to_string(fault.line) + ", column " + std::to_string(fault.column) +
                               ": " + fault.message);
    }
    if (!grammar) throw std::runtime_error("no grammar in it");
  } catch (const xercesc::OutOfMemoryException&) {
    throw std::bad_alloc();
  } catch (const xercesc::XMLException& e) {
    throw std::runtime_error("the schema " + file.string() + " does not load: " + Narrow(e.getMessage()));
  } catch (const std::runtime_error& e) {
    throw std::runtime_error("the schema " + file.string() + " does not load: " + e.what());
  }
}

RequestValidator::~RequestValidator() = default;

RequestValidator::Finding RequestValidator::Check(std::string_view payload) {
  static const XMLCh kSystemId[] = u"payload";
  ValidatingParser& parser = mImpl->parser;
  FirstError errors;
  parser.setErrorHandler(&errors);
  Finding finding;
  try {
    const bool wide = Widened(payload, mImpl->wide);
    const XMLByte* bytes =
        wide ? reinterpret_cast<const XMLByte*>(mImpl->wide.data()) : reinterpret_cast<const XMLByte*>(payload.data());
    xercesc::MemBufInputSource source(bytes, wide ? mImpl->wide.size() * sizeof(char16_t) : payload.size(), kSystemId,
                                      false);
    // The host reads the payload as the text it is, whatever a declaration says.
    source.setEncoding(wide ? xercesc::XMLUni::fgXMLChEncodingString : xercesc::XMLUni::fgUTF8EncodingString);
    // The payload outlives the parse: the scanner reads it in place instead of a copy.
    source.setCopyBufToStream(false);
    parser.parse(source);
    finding = errors.Found();
  } catch (const DK::XMLParseRejected& rejected) {
    const auto [line, column] = parser.StoppedAt();
    finding = {false, line, column, rejected.what()};
  } catch (const xercesc::OutOfMemoryException&) {
    parser.setErrorHandler(nullptr);
    throw std::bad_alloc();
  } catch (const xercesc::XMLException& e) {
    const auto [line, column] = parser.StoppedAt();
    finding = {false, line, column, Narrow(e.getMessage())};
  }
  parser.setErrorHandler(nullptr);
  if (!finding.valid && finding.message.empty()) finding.message = "the parser failed";
  return finding;
}

}  // namespace AC::tools
