#include "Codec/MessageTextScreen.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <vector>

#include <xercesc/util/XMLString.hpp>
#include <xercesc/util/XercesVersion.hpp>

#include "AC/ACMessageLimits.h"
#include "kiln/TextScan.h"

namespace AC {
namespace {

using Text = std::u16string_view;

// Xerces-C 3.2 keeps the names of a document in two tables hashed with
// XMLString::hash, which has no seed:
// - the DOM document pools every element and attribute name in 257 chains, a number
//   that never grows;
// - the scanner (no DTD, no namespaces) looks the name of every start tag up among
//   the element names met so far, in a table of 29 chains that grows to 2n + 1
//   chains whenever an insertion finds it three quarters full.
// A look-up walks its name's chain, so a name costs as much as its chain is long,
// and the first uses of n distinct names in one chain cost n * n / 2. Ordinary names
// spread out: with as many names as the limits allow, pool chains average 65 and
// reach about 90 for random names, and element chains stay under 20. Chains longer
// than these can only come from names chosen to collide.
//
// These figures are the library's internals, not its interface: another version
// may size or grow its tables differently, and the screen would then guard chains
// that no longer exist while the real ones go unguarded. A build against another
// version stops here until the figures are checked against its sources.
static_assert(XERCES_VERSION_MAJOR == 3 && XERCES_VERSION_MINOR == 2,
              "MessageTextScreen copies the name-table sizes of Xerces-C 3.2: check kPoolChains, "
              "kFirstElementChains and the growth rule in AddElementName against this version, then widen this check");
constexpr std::size_t kPoolChains = 257;
constexpr std::size_t kMaxPoolChain = 192;
constexpr std::size_t kFirstElementChains = 29;
constexpr std::size_t kMaxElementChain = 64;

// Within those chains, long names that agree up to their last characters make
// every comparison on the way read them whole. The look-ups of a text may read at
// most this many characters per code unit of the text, beyond an allowance that
// no text of a few hundred kilobytes with ordinary names reaches.
constexpr std::size_t kMaxWorkPerCodeUnit = 16;
constexpr std::size_t kWorkAllowance = std::size_t{4} << 20;

// The characters XMLString::equals reads of a and b before it decides, plus one
// for the link that led to a.
std::size_t Compared(const std::u16string& a, Text b) {
  const std::size_t n = std::min(a.size(), b.size());
  std::size_t i = 0;
  while (i < n && a[i] == b[i]) ++i;
  return i + 2;
}

enum class Role { kElement, kProperty, kAttribute };

std::string At(std::size_t position) { return " (at code unit " + std::to_string(position) + ")"; }

// The distinct names of one text, in the two tables as the parser will fill them.
// Memory and the work of one look-up are bounded by the limits, which it refuses
// to go beyond.
class NameTables {
 public:
  explicit NameTables(std::size_t textLength)
      : mElementChains(kFirstElementChains), mMaxWork(kWorkAllowance + kMaxWorkPerCodeUnit * textLength) {
    mCache.fill(kNone);
  }

  // Records one use of a name; the reason for refusing the text, or empty.
  std::string Use(Text name, Role role, std::size_t position) {
    // A request uses a few dozen names again and again: a name met before is
    // usually found in the cache, with what its look-ups cost the parser.
    std::uint32_t& cached = mCache[CacheSlot(name)];
    Entry* entry = nullptr;
    if (cached < mEntries.size() && mEntries[cached].name == name) {
      entry = &mEntries[cached];
      mWork += entry->poolWork;
    } else {
      std::string why = Find(name, position, entry);
      if (!why.empty()) return why;
      cached = static_cast<std::uint32_t>(entry - mEntries.data());
    }
    if (role == Role::kProperty) {
      if (!entry->property && ++mProperties > kMaxNamespacePropertyNames) {
        return "more than " + std::to_string(kMaxNamespacePropertyNames) + " distinct namespace property names" +
               At(position);
      }
      entry->property = true;
    } else {
      if (!entry->outside && ++mOthers > kMaxMessageNames) {
        return "more than " + std::to_string(kMaxMessageNames) +
               " distinct element and attribute names outside namespace properties" + At(position);
      }
      entry->outside = true;
    }
    if (role == Role::kAttribute) return Within(position);
    const auto index = static_cast<std::uint32_t>(entry - mEntries.data());
    if (!entry->element) {
      entry->element = true;
      if (std::string why = AddElementName(index, position); !why.empty()) return why;
    }
    // The scanner compares whole names; its order within a chain is not followed
    // here, so the whole chain counts. The sum holds until an element name is added.
    if (entry->elementStamp != mElementStamp) {
      entry->elementWork = 0;
      for (const std::uint32_t other : mElementChains[ElementChain(index)]) {
        entry->elementWork += Compared(mEntries[other].name, name);
      }
      entry->elementStamp = mElementStamp;
    }
    mWork += entry->elementWork;
    return Within(position);
  }

 private:
  struct Entry {
    std::u16string name;           // with its terminating NUL, for XMLString::hash
    std::size_t poolWork = 0;      // what a look-up in the pool costs, which stays as it is
    std::size_t elementWork = 0;   // what a look-up in the element table costs, while
    std::size_t elementStamp = 0;  // the table is as it was at this stamp
    bool element = false;
    bool property = false;
    bool outside = false;
  };

  // The pool's look-up of a name, adding the name when it is new. The pool compares
  // lengths first, and walks in the order of insertion, so the cost of finding a
  // name is settled once it is in: names added later go after it.
  std::string Find(Text name, std::size_t position, Entry*& entry) {
    mKey.assign(name);
    std::vector<std::uint32_t>& chain = mPool[xercesc::XMLString::hash(mKey.c_str(), kPoolChains)];
    std::size_t work = 0;
    for (const std::uint32_t index : chain) {
      ++work;
      if (mEntries[index].name.size() != name.size()) continue;
      work += Compared(mEntries[index].name, name);
      if (mEntries[index].name == name) {
        entry = &mEntries[index];
        mWork += work;
        return {};
      }
    }
    mWork += work;
    if (chain.size() == kMaxPoolChain) {
      return "names chosen to collide: more than " + std::to_string(kMaxPoolChain) +
             " distinct names fall into one chain of the parser's name pool" + At(position);
    }
    chain.push_back(static_cast<std::uint32_t>(mEntries.size()));
    entry = &mEntries.emplace_back(Entry{mKey});
    // The next look-up passes the same names, then compares this one whole.
    entry->poolWork = work + 1 + Compared(entry->name, name);
    return {};
  }

  // A slot of the cache for the name; names that share one only cost a look-up.
  static std::size_t CacheSlot(Text name) {
    std::uint32_t hash = 2166136261u;
    for (const char16_t c : name) hash = (hash ^ c) * 16777619u;
    return hash & (kCacheSlots - 1);
  }

  std::size_t ElementChain(std::uint32_t index) const {
    return xercesc::XMLString::hash(mEntries[index].name.c_str(), mElementChains.size());
  }

  std::string Within(std::size_t position) const {
    if (mWork <= mMaxWork) return {};
    return "names chosen to collide: looking them up would read more than " + std::to_string(kMaxWorkPerCodeUnit) +
           " characters per code unit of the text" + At(position);
  }

  std::string AddElementName(std::uint32_t index, std::size_t position) {
    ++mElementStamp;
    if (mElementNames.size() >= mElementChains.size() * 3 / 4) {
      mElementChains.assign(mElementChains.size() * 2 + 1, {});
      for (const std::uint32_t name : mElementNames) mElementChains[ElementChain(name)].push_back(name);
    }
    mElementNames.push_back(index);
    std::vector<std::uint32_t>& chain = mElementChains[ElementChain(index)];
    chain.push_back(index);
    if (chain.size() > kMaxElementChain) {
      return "names chosen to collide: more than " + std::to_string(kMaxElementChain) +
             " distinct element names fall into one chain of the parser's element table" + At(position);
    }
    return {};
  }

  static constexpr std::size_t kCacheSlots = 1024;
  static constexpr std::uint32_t kNone = UINT32_MAX;

  std::vector<Entry> mEntries;
  std::array<std::vector<std::uint32_t>, kPoolChains> mPool;  // indices into mEntries
  std::vector<std::uint32_t> mElementNames;                   // in the order the scanner meets them
  std::vector<std::vector<std::uint32_t>> mElementChains;     // indices into mEntries
  std::size_t mElementStamp = 1;                              // changes with every element name added
  std::array<std::uint32_t, kCacheSlots> mCache;              // indices into mEntries, or none
  std::size_t mWork = 0;                                      // characters the parser's look-ups read
  std::size_t mMaxWork;
  int mProperties = 0;
  int mOthers = 0;
  std::u16string mKey;
};

// Where the request's properties stand: root, customMetadata, minimumMetadata,
// namespace, one level each, from the root down.
enum class Context : std::uint8_t { kOther, kRoot, kCustomMetadata, kMinimumMetadata, kNamespace };

Context ContextOf(std::size_t depth, Context parent, Text name) {
  if (depth == 1) return Context::kRoot;
  if (parent == Context::kRoot && name == u"customMetadata") return Context::kCustomMetadata;
  if (parent == Context::kCustomMetadata && name == u"minimumMetadata") return Context::kMinimumMetadata;
  if (parent == Context::kMinimumMetadata && name == u"namespace") return Context::kNamespace;
  return Context::kOther;
}

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

// The code units that end a name: space, the markup around names and the quotes.
constexpr std::array<bool, 128> kEndsName = [] {
  std::array<bool, 128> ends{};
  for (const char c : {' ', '\t', '\n', '\r', '/', '>', '=', '<', '"', '\''})
    ends[static_cast<unsigned char>(c)] = true;
  return ends;
}();

// Where a name that starts at from ends; the parser judges whether it is one.
std::size_t NameEnd(Text text, std::size_t from) {
  while (from < text.size() && !(text[from] < kEndsName.size() && kEndsName[text[from]])) ++from;
  return from;
}

std::size_t SkipSpace(Text text, std::size_t from) {
  while (from < text.size() && IsSpace(text[from])) ++from;
  return from;
}

// Just past the first end at or after from, or the end of the text.
std::size_t After(Text text, std::size_t from, Text end) {
  const std::size_t at = kiln::Find(text, from, end);
  return at == Text::npos ? text.size() : at + end.size();
}

}  // namespace

std::string ScreenMessageText(Text text) {
  if (text.size() > kMaxMessageTextLength) {
    return "the text is " + std::to_string(text.size()) + " code units long, more than the limit of " +
           std::to_string(kMaxMessageTextLength);
  }
  if (const std::size_t nul = kiln::Find(text, 0, u'\0'); nul != Text::npos) return "a NUL character" + At(nul);

  NameTables names(text.size());
  // The contexts of the open elements down to the namespace level; deeper ones
  // are all kOther.
  std::array<Context, 5> open{};
  std::size_t depth = 0;
  std::size_t i = 0;
  while ((i = kiln::Find(text, i, u'<')) != Text::npos) {
    const std::size_t tag = i++;
    const Text rest = text.substr(i);
    if (rest.starts_with(u"!--")) {
      i = After(text, i + 3, u"-->");
    } else if (rest.starts_with(u"![CDATA[")) {
      i = After(text, i + 8, u"]]>");
    } else if (rest.starts_with(u"?")) {
      i = After(text, i + 1, u"?>");
    } else if (rest.starts_with(u"!")) {
      i = After(text, i + 1, u">");  // a document type, which the parser refuses
    } else if (rest.starts_with(u"/")) {
      if (depth > 0) --depth;
      i = After(text, i + 1, u">");
    } else {
      const std::size_t nameEnd = NameEnd(text, i);
      if (nameEnd == i) continue;
      const Text name = text.substr(i, nameEnd - i);
      const Context parent = depth > 0 && depth < open.size() ? open[depth] : Context::kOther;
      const Role role = parent == Context::kNamespace ? Role::kProperty : Role::kElement;
      if (std::string why = names.Use(name, role, tag); !why.empty()) return why;
      i = nameEnd;
      int attributes = 0;
      bool empty = false;
      while ((i = SkipSpace(text, i)) < text.size()) {
        const char16_t c = text[i];
        if (c == u'>' || c == u'/') {
          empty = c == u'/';
          ++i;
          break;
        }
        const std::size_t attributeEnd = NameEnd(text, i);
        if (attributeEnd == i) {
          ++i;  // not a name; the parser refuses the text
          continue;
        }
        if (++attributes > kMaxAttributesPerElement) {
          return "an element with more than " + std::to_string(kMaxAttributesPerElement) + " attributes" + At(tag);
        }
        if (std::string why = names.Use(text.substr(i, attributeEnd - i), Role::kAttribute, i); !why.empty()) {
          return why;
        }
        i = SkipSpace(text, attributeEnd);
        if (i < text.size() && text[i] == u'=') i = SkipSpace(text, i + 1);
        if (i < text.size() && (text[i] == u'"' || text[i] == u'\'')) {
          const std::size_t close = kiln::Find(text, i + 1, text[i]);
          i = close == Text::npos ? text.size() : close + 1;
        }
      }
      if (!empty) {
        ++depth;
        if (depth < open.size()) open[depth] = ContextOf(depth, parent, name);
      }
    }
  }
  return {};
}

}  // namespace AC
