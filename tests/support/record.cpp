/*
 * Calls the plug-in with a PIState for bytes or for a path and copies the answer into a Record.
 * Both ways end in takeRecord, which releases the AC, so a Record can be compared, printed or
 * digested later without it.
 */
#include "tests/support/record.h"

namespace exifac::test {

std::ostream& operator<<(std::ostream& out, const Record& r) {
  if (!r.present) return out << "(no record)";
  out << "{";
  for (const Attribute& a : r.atts)
    out << "\n  [" << a.name << "] @ " << a.catPath.value_or("(null)");
  return out << "\n  comment: " << r.comment.value_or("(null)") << "\n}";
}

Record takeRecord(AC* ac) {
  Record r;
  if (ac == nullptr) return r;
  r.present = true;
  for (std::uint32_t i = 0; i < acGetAttNum(ac); ++i) {
    const char* path = acGetCatPath(ac, i);
    // A null path stays nullopt, which differs from an empty path in comparisons and digests.
    r.atts.push_back({acGetAttName(ac, i), path ? std::optional<std::string>(path) : std::nullopt});
  }
  if (const char* comment = acGetComment(ac)) r.comment = comment;
  // Comes last because the accessors above still need `ac`; the caller must not use it afterwards.
  acReleaseAC(ac);
  return r;
}

Record runBytes(const Bytes& bytes) {
  return runBytes(bytes.data(), bytes.size());
}

Record runBytes(const std::uint8_t* data, std::size_t size) {
  PIState state{};
  state.flags = PI_FLAG_SIZE;
  // The size must fit in 32 bits.
  state.size = static_cast<std::uint32_t>(size);
  state.data = data;
  return takeRecord(acGetAC(&state, nullptr));
}

// `size` goes to the plug-in as given and is not compared with the file, so a test may pass a
// wrong one.
Record runPath(const std::string& path, std::uint32_t size) {
  PIState state{};
  state.flags = PI_FLAG_SIZE | PI_FLAG_PATH;
  state.path = path.c_str();
  state.size = size;
  return takeRecord(acGetAC(&state, nullptr));
}

std::uint64_t digestOf(const Record& r) {
  std::uint64_t digest = 14695981039346656037u;
  const auto mix = [&digest](std::uint8_t byte) { digest = (digest ^ byte) * 1099511628211u; };
  // Each text after its length, so that no two records give the same stream of bytes.
  const auto add = [&mix](const std::string& bytes) {
    for (int shift = 0; shift < 64; shift += 8) {
      mix(static_cast<std::uint8_t>(static_cast<std::uint64_t>(bytes.size()) >> shift));
    }
    for (const char c : bytes) mix(static_cast<std::uint8_t>(c));
  };
  add(r.present ? "record" : "none");
  for (const Attribute& a : r.atts) {
    add(a.name);
    // The prefix keeps an empty path apart from an absent one.
    add(a.catPath ? "path " + *a.catPath : "no path");
  }
  add(r.comment ? "comment " + *r.comment : "no comment");
  return digest;
}

std::string joinLines(const std::vector<std::string>& lines) {
  std::string out;
  // The separator goes before each line once there is text, so the result has no trailing line
  // break.
  for (const std::string& line : lines) out += (out.empty() ? "" : "\r\n") + line;
  return out;
}

}  // namespace exifac::test
