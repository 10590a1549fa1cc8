/*
 * Holds the table of short names and the ways to read it: by name or alias, by category path, or
 * as text for the help. The searches go through the rows in order and return the first match, so a
 * name or alias should stand in one row only. The pointers they return lead into the one static
 * table, so callers don't free them.
 */
#include "short_names.h"

#include <algorithm>

#include "ascii_case.h"

namespace host::catalogue {

namespace {

// The sizes are compared first because std::equal reads as many characters of `b` as `a` has.
bool sameIgnoringAsciiCase(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(), sameLetter);
}

}  // namespace

const std::vector<ShortName>& shortNames() {
  static const std::vector<ShortName> kNames = {
      {"camera", "model", "Exif\\カメラ名", ValueKind::Text, "text", "camera=Canon EOS 40D"},
      {"artist", "author", "Exif\\作者名", ValueKind::Text, "text", "artist~yamada"},
      {"date", "taken", "Exif\\撮影時刻", ValueKind::Date, "date and time, year to second",
       "date=2008-06..2008-08"},
      {"year", "", "Exif\\撮影時刻\\年", ValueKind::Number, "number", "year=2008"},
      {"month", "", "Exif\\撮影時刻\\月", ValueKind::Number, "number", "month=6..8"},
      {"day", "", "Exif\\撮影時刻\\日", ValueKind::Number, "number", "day=1"},
      {"hour", "", "Exif\\撮影時刻\\時", ValueKind::Number, "number", "hour=18..23"},
      {"minute", "", "Exif\\撮影時刻\\分", ValueKind::Number, "number", "minute=..30"},
      {"second", "", "Exif\\撮影時刻\\秒", ValueKind::Number, "number", "second=0"},
      {"exposure", "shutter", "Exif\\シャッタースピード", ValueKind::Number, "seconds: 1/125, 0.5",
       "exposure=1/30.."},
      {"fnumber", "aperture", "Exif\\絞り値", ValueKind::Number, "number: 2.8, F2.8",
       "fnumber=..2.8"},
      {"iso", "", "Exif\\ISO感度", ValueKind::Number, "number: 1600", "iso=100..400"},
      {"apex-shutter", "", "Exif\\シャッタースピード(APEX)", ValueKind::Number, "APEX number",
       "apex-shutter>=7"},
      {"apex-aperture", "", "Exif\\絞り値(APEX)", ValueKind::Number, "APEX number",
       "apex-aperture<=3"},
      {"focal", "", "Exif\\レンズ焦点距離", ValueKind::Number, "mm: 50, 50mm", "focal=24..70"},
      {"comment", "", "", ValueKind::Comment,
       "text: the comment's lines after (Exif)[コメント]:", "comment~holiday"},
  };
  return kNames;
}

const ShortName* findShortName(std::string_view name) {
  for (const ShortName& row : shortNames()) {
    // Without the check for an empty alias, an empty `name` would match "year", the first row that
    // has none.
    if (sameIgnoringAsciiCase(name, row.name) ||
        (!row.alias.empty() && sameIgnoringAsciiCase(name, row.alias))) {
      return &row;
    }
  }
  return nullptr;
}

const ShortName* shortNameOf(std::string_view path) {
  for (const ShortName& row : shortNames()) {
    // The comment's row has an empty path, which must not answer for an empty `path`. Case counts
    // here, unlike in findShortName.
    if (!row.path.empty() && row.path == path) return &row;
  }
  return nullptr;
}

std::string shortNamesTable() {
  std::string table;
  for (const ShortName& row : shortNames()) {
    std::string name(row.name);
    if (!row.alias.empty()) name.append(" (").append(row.alias).append(")");
    // Pads to 20 columns and never cuts a longer name: "camera (model)", 14 characters, gets 6
    // blanks. With the 2 blanks before and 1 after, the path starts after 23 characters, as does
    // the second line's text (2 + 21).
    name.resize(std::max<std::size_t>(name.size(), 20), ' ');
    table.append("  ").append(name).append(" ");
    table.append(row.kind == ValueKind::Comment ? "the comment" : row.path);
    table.append("\n  ").append(21, ' ').append(row.comparesAs);
    table.append("; ").append(row.example).append("\n");
  }
  return table;
}

}  // namespace host::catalogue
