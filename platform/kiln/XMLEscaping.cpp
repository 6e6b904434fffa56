/*
 * Replaces the five XML-reserved characters with their references and turns them back, using the
 * one kEntities table for both directions. Decoding does its work in
 * AppendDecodedReservedCharacters.
 */
#include "kiln/XMLEscaping.h"

#include "kiln/TextScan.h"

#include <algorithm>
#include <string_view>

namespace kiln::xml::utils {
namespace {

struct Entity {
  char16_t character;
  std::u16string_view reference;
};

constexpr Entity kEntities[] = {
    {u'&', u"&amp;"}, {u'<', u"&lt;"}, {u'>', u"&gt;"}, {u'"', u"&quot;"}, {u'\'', u"&apos;"},
};

}  // namespace

void EncodeReservedCharacters(const UTF16String& in, UTF16String& out) {
  // The result is built apart and moved into out at the end, so in and out may be the same string.
  UTF16String result;
  result.reserve(in.size());
  for (char16_t c : in) {
    const Entity* match = nullptr;
    for (const Entity& entity : kEntities) {
      if (entity.character == c) match = &entity;
    }
    if (match) {
      result.append(match->reference);
    } else {
      result.push_back(c);
    }
  }
  out = std::move(result);
}

void DecodeReservedCharacters(const UTF16String& in, UTF16String& out) {
  UTF16String result;
  result.reserve(in.size());
  AppendDecodedReservedCharacters(in, result);
  out = std::move(result);
}

void AppendDecodedReservedCharacters(std::u16string_view text, UTF16String& result) {
  for (std::size_t i = 0; i < text.size();) {
    const Entity* match = nullptr;
    if (text[i] == u'&') {
      for (const Entity& entity : kEntities) {
        // Only the five exact references match, so '&amp;lt;' is decoded once, to '&lt;'.
        if (text.substr(i, entity.reference.size()) == entity.reference) match = &entity;
      }
    }
    if (match) {
      result.push_back(match->character);
      i += match->reference.size();
    } else {
      // Copy up to the next reference candidate in one go.
      const std::size_t next = std::min(kiln::Find(text, i + 1, u'&'), text.size());
      result.append(text.substr(i, next - i));
      i = next;
    }
  }
}

}  // namespace kiln::xml::utils
