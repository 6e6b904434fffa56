// Character streams over UTF-16 text.
//
// The standard library here has no numeric or boolean extraction for 16-bit
// characters, so these streams run the standard narrow extraction over a copy of
// the text in which every code unit outside ASCII stands as DEL (0x7F): neither a
// digit, a sign, white space nor a letter of "true"/"false". Every extraction then
// behaves as it would on a 16-bit wide stream under the classic locale: leading
// white space is skipped, parsing stops at the first character that cannot
// continue the value, overflow sets the fail bit, and "true"/"false" are read only
// under std::boolalpha. Both streams use the classic locale whatever the process's
// global locale is, because the texts they make and read are part of a format.
#pragma once

#include <ios>
#include <sstream>

#include "PlatformExport.h"
#include "kiln/KilnString.h"

namespace kiln {

class PLATFORM_API iUTF16StringStream {
 public:
  explicit iUTF16StringStream(const UTF16String& text);

  template <class T>
  iUTF16StringStream& operator>>(T& value) {
    mStream >> value;
    return *this;
  }
  iUTF16StringStream& operator>>(std::ios_base& (*manipulator)(std::ios_base&)) {
    mStream >> manipulator;
    return *this;
  }

  bool fail() const { return mStream.fail(); }
  bool bad() const { return mStream.bad(); }
  bool eof() const { return mStream.eof(); }
  bool good() const { return mStream.good(); }
  std::ios_base::iostate rdstate() const { return mStream.rdstate(); }

 private:
  std::istringstream mStream;
};

class PLATFORM_API oUTF16StringStream {
 public:
  oUTF16StringStream();

  template <class T>
  oUTF16StringStream& operator<<(const T& value) {
    mStream << value;
    return *this;
  }
  oUTF16StringStream& operator<<(std::ios_base& (*manipulator)(std::ios_base&)) {
    mStream << manipulator;
    return *this;
  }

  void exceptions(std::ios_base::iostate mask) { mStream.exceptions(mask); }
  bool bad() const { return mStream.bad(); }
  // The text written so far. Only ASCII is ever inserted by the writers of numbers
  // and flags; any other byte would be read as UTF-8.
  UTF16String str() const;

 private:
  std::ostringstream mStream;
};

}  // namespace kiln
