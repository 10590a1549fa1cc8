#include "tests/support/exp2_values.h"

#include <cstring>
#include <random>

namespace exifac::test {
namespace {

class Digest {
 public:
  void add(double x) {
    std::uint64_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    for (int i = 0; i < 8; ++i, bits >>= 8) {
      hash_ = (hash_ ^ (bits & 0xff)) * 0x100000001b3u;
    }
  }
  std::uint64_t value() const { return hash_; }

 private:
  std::uint64_t hash_ = 0xcbf29ce484222325u;
};

}  // namespace

const Quotient kHardQuotients[40] = {
    {-1024466581, 1000000},  // 0x1.eb4076866534bp-24 ulp
    {-1022751263, 1000000},  // 0x1.7de57854df461p-23 ulp
    {16135795, 1000000},     // 0x1.ab41bafe8366bp-23 ulp
    {974859, 1000000},       // 0x1.dca6a72d1d9edp-23 ulp
    {256054136, 1000000},    // 0x1.e100e9e7a1ee8p-23 ulp
    {-1143142, 1000000},     // 0x1.fc6fd6282b02ap-23 ulp
    {-1024139018, 1000000},  // 0x1.449ed74260573p-22 ulp
    {-1025397, 1000000},     // 0x1.68bb03ac54069p-22 ulp
    {-16463088, 1000000},    // 0x1.84453d33b9ea7p-22 ulp
    {4314118, 1000000},      // 0x1.a365f14e9988dp-22 ulp
    {8127498, 1000000},      // 0x1.05a282e67b163p-21 ulp
    {-1022372627, 1000000},  // 0x1.11fb479d97c9cp-21 ulp
    {-102417889, 100000},    // 0x1.193b0819a739bp-21 ulp
    {-1112445, 1000000},     // 0x1.1deb53768329bp-21 ulp
    {-18759, 65536},         // 0x1.306c7675e0dd1p-21 ulp
    {4011111, 1000000},      // 0x1.583989cecfae1p-21 ulp
    {-1023543611, 1000000},  // 0x1.8f0af1e284316p-21 ulp
    {-64157463, 1000000},    // 0x1.aa054a596abf3p-21 ulp
    {998327, 1000000},       // 0x1.c6eb03b55516cp-21 ulp
    {-128258323, 1000000},   // 0x1.e6e59a7007a8fp-21 ulp
    {-1178217, 1000000},     // 0x1.e785fe1cd5d37p-21 ulp
    {-49963, 100000},        // 0x1.3e5862893e013p-20 ulp
    {-47313, 100000},        // 0x1.4f434e7549955p-20 ulp
    {-1023331536, 1000000},  // 0x1.5976a99e30dfcp-20 ulp
    {-1023059891, 1000000},  // 0x1.5a59dd3aba9b5p-20 ulp
    {-10225979, 10000},      // 0x1.5d1c978feaefdp-20 ulp
    {512274874, 1000000},    // 0x1.6a64e914ae15dp-20 ulp
    {256430376, 1000000},    // 0x1.862f038fcf47bp-20 ulp
    {-64052507, 1000000},    // 0x1.8d08fba5b6502p-20 ulp
    {-16029506, 1000000},    // 0x1.eaf067ced890fp-20 ulp
    {-66998386, 65536},      // 0x1.f703d656aa1e8p-20 ulp
    {-1022701257, 1000000},  // 0x1.0267f8b1df77dp-19 ulp
    {512193654, 1000000},    // 0x1.163ee516619ffp-19 ulp
    {-256314655, 1000000},   // 0x1.19e9d30a1b1cdp-19 ulp
    {-1022656566, 1000000},  // 0x1.21d8436f2c091p-19 ulp
    {-8426296, 1000000},     // 0x1.2b72bdf3113cep-19 ulp
    {-512020519, 1000000},   // 0x1.2bb359612b84cp-19 ulp
    {-16454437, 1000000},    // 0x1.3015c1ac69b41p-19 ulp
    {800268, 1000000},       // 0x1.361867fb48f5bp-19 ulp
    {64195902, 1000000},     // 0x1.43bc6ec424cd8p-19 ulp
};

std::uint64_t exp2Digest(double (*power)(double)) {
  Digest digest;
  const std::int64_t denominators[] = {1, 10, 100, 1000};
  for (const std::int64_t m : denominators) {
    for (std::int64_t n = -1076 * m; n <= 1025 * m; ++n) digest.add(power(Quotient{n, m}.value()));
  }
  // mt19937_64's sequence is fixed by the standard; its raw output is used, not a distribution.
  std::mt19937_64 random(12);
  constexpr std::int64_t kMillion = 1000000;
  for (int i = 0; i < 200000; ++i) {
    const auto whole = static_cast<std::int64_t>(random() % (2101 * kMillion));
    const auto subnormal = static_cast<std::int64_t>(random() % (56 * kMillion));
    digest.add(power(Quotient{whole - 1076 * kMillion, kMillion}.value()));
    digest.add(power(Quotient{subnormal - 1076 * kMillion, kMillion}.value()));
  }
  for (const Quotient& q : kHardQuotients) digest.add(power(q.value()));
  return digest.value();
}

}  // namespace exifac::test
