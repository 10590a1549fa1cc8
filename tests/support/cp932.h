// Expected texts in the tests are written in UTF-8 and turned into the plug-in's code page here.
#pragma once

#include <string>

namespace exifac::test {

// The code page 932 bytes of `utf8`, which may hold ASCII and the characters of the plug-in's
// labels only.
std::string cp932(const std::string& utf8);

// The reverse, for reading: the characters of the table back in UTF-8, printable ASCII as it is,
// and every other byte as \xNN.
std::string readable(const std::string& bytes);

}  // namespace exifac::test
