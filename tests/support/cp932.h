// Expected texts in the tests are written in UTF-8 and turned into the plug-in's code page here.
#pragma once

#include <string>

namespace exifac::test {

// The code page 932 bytes of `utf8`, which may hold ASCII and the characters of the plug-in's
// labels only.
std::string cp932(const std::string& utf8);

}  // namespace exifac::test
