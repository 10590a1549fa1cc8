/*
 * Splits a list of photo numbers into pages of kPhotosPerPage cells and writes each through
 * GalleryFolder::write, which also counts it as part of the run's site.
 */
#include "grid_pages.h"

#include <algorithm>

#include "site_pages.h"

namespace gallery {

using html::classed;
using html::Markup;
using html::newline;
using html::Tag;

host::Expected<void> writeGridRun(GalleryFolder& folder, const GridRun& run,
                                  const std::vector<std::uint32_t>& members,
                                  const std::vector<Markup>& cells) {
  // Rounds up, so one member more than a full page gives two pages; the minimum of one keeps a
  // first page, with an empty list, when there are no members.
  const std::size_t pages =
      std::max<std::size_t>(1, (members.size() + kPhotosPerPage - 1) / kPhotosPerPage);
  for (std::size_t k = 1; k <= pages; ++k) {
    Markup listed;
    const std::size_t end = std::min(members.size(), k * kPhotosPerPage);
    // Members are indexes into `cells`, used unchecked, so each must be below its size.
    for (std::size_t i = (k - 1) * kPhotosPerPage; i < end; ++i) listed += cells[members[i]];
    const Markup links = pageLinks(run.stem, k, pages);
    const Markup content = links + classed(Tag::Ul, "grid", newline() + listed) + newline() + links;
    const host::Expected<void> written =
        folder.write(std::string(run.folder) + "/" + pageName(run.stem, k),
                     page(run.heading, 1, run.heading, run.note, content, run.more).str());
    if (!written) return written;
  }
  return {};
}

}  // namespace gallery
