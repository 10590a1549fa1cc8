#include "timeline_pages.h"

#include "grid_pages.h"
#include "site_pages.h"

namespace gallery {

using host::Expected;
using namespace html;  // the markup builder, this file's vocabulary

namespace {

std::string countNote(std::size_t count) {
  return std::to_string(count) + " 枚";
}

// Plain links to the page before and after one of a run (years, months or days with photos).
template <typename Page>
Markup steps(const std::vector<const Page*>& run, std::size_t at,
             std::string (*heading)(const Page&)) {
  std::vector<Markup> links;
  if (at > 0) {
    links.push_back(link(run[at - 1]->stem + ".html", text("← " + heading(*run[at - 1]))));
  }
  if (at + 1 < run.size()) {
    links.push_back(link(run[at + 1]->stem + ".html", text(heading(*run[at + 1]) + " →")));
  }
  if (links.empty()) return {};
  return classed(Tag::Nav, "steps", html::joined(links, text(" "))) + newline();
}

// The timeline's pages of one kind, each in gallery order.
struct Runs {
  std::vector<const Year*> years;
  std::vector<const Month*> months;
  std::vector<const Day*> days;
};

Runs runsOf(const Timeline& timeline) {
  Runs runs;
  for (const Year& year : timeline.years()) {
    runs.years.push_back(&year);
    for (const Month& month : year.months) {
      runs.months.push_back(&month);
      for (const Day& day : month.days) runs.days.push_back(&day);
    }
  }
  return runs;
}

// "2008年", "2008年05月", "2008年05月30日": a page's heading from its stem's digits.
template <typename Page>
std::string headingOf(const Page& page) {
  static constexpr const char* kUnits[] = {"年", "月", "日"};
  std::string heading;
  std::size_t unit = 0;
  for (const char c : page.stem) {
    if (c == '-') {
      heading += kUnits[unit++];
    } else {
      heading += c;
    }
  }
  return heading + kUnits[unit];
}

std::size_t countOf(const Year& year) {
  return year.count;
}
std::size_t countOf(const Month& month) {
  return month.count;
}
std::size_t countOf(const Day& day) {
  return day.photos.size();
}
const std::vector<Month>& partsOf(const Year& year) {
  return year.months;
}
const std::vector<Day>& partsOf(const Month& month) {
  return month.days;
}

// The pages of years or months: each lists its months or days, with their counts.
template <typename Page>
Expected<void> writeLists(GalleryFolder& folder, const std::vector<const Page*>& run) {
  for (std::size_t i = 0; i < run.size(); ++i) {
    const Page& listed = *run[i];
    Markup items;
    for (const auto& part : partsOf(listed)) {
      items += countItem(part.stem + ".html", part.label, countOf(part));
    }
    const std::string heading = headingOf(listed);
    const Markup content = classed(Tag::Ul, "dates", newline() + items) + newline();
    const Expected<void> written =
        folder.write(std::string(kTimelinePages) + "/" + listed.stem + ".html",
                     page(heading, 1, heading, countNote(countOf(listed)), content,
                          steps(run, i, &headingOf<Page>))
                         .str());
    if (!written) return written;
  }
  return {};
}

}  // namespace

Expected<void> writeTimeline(GalleryFolder& folder, const Timeline& timeline,
                             const std::vector<Markup>& cells) {
  const Runs runs = runsOf(timeline);
  if (Expected<void> years = writeLists(folder, runs.years); !years) return years;
  if (Expected<void> months = writeLists(folder, runs.months); !months) return months;
  for (std::size_t i = 0; i < runs.days.size(); ++i) {
    const Day& day = *runs.days[i];
    const GridRun run{kTimelinePages, day.stem, headingOf(day), countNote(countOf(day)),
                      steps(runs.days, i, &headingOf<Day>)};
    if (Expected<void> written = writeGridRun(folder, run, day.photos, cells); !written) {
      return written;
    }
  }
  if (timeline.undated().empty()) return {};
  const GridRun undated{kTimelinePages,
                        std::string(kUndatedStem),
                        std::string(kUndatedLabel),
                        countNote(timeline.undated().size()),
                        {}};
  return writeGridRun(folder, undated, timeline.undated(), cells);
}

Markup yearsList(const Timeline& timeline) {
  Markup items;
  const std::string folder = std::string(kTimelinePages) + "/";
  for (const Year& year : timeline.years()) {
    items += countItem(folder + year.stem + ".html", year.label, year.count);
  }
  if (!timeline.undated().empty()) {
    items +=
        countItem(folder + pageName(kUndatedStem, 1), kUndatedLabel, timeline.undated().size());
  }
  return element(Tag::Section, {{Attr::Id, "years"}, {Attr::Class, "years"}},
                 newline() + element(Tag::H2, text("撮影日")) + newline() +
                     classed(Tag::Ul, "dates", newline() + items) + newline()) +
         newline();
}

Markup dateTrail(const host::CaptureTime& time, const std::string& dayPage) {
  const std::string folder = "../" + std::string(kTimelinePages) + "/";
  const Markup links[] = {link(folder + stemOf(time, 1) + ".html", text(labelOf(time, 0))),
                          link(folder + stemOf(time, 2) + ".html", text(labelOf(time, 1))),
                          link(folder + dayPage, text(labelOf(time, 2)))};
  return classed(Tag::Nav, "date", html::joined({links, links + 3}, text(" › "))) + newline();
}

}  // namespace gallery
