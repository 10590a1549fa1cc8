/*
 * Runs one writing of the gallery, from photo files or from a catalogue. writeHtml picks the
 * branch by what the request holds; each branch opens its PhotoSource and passes it to writeFrom,
 * which takes the folder, has writeGallery fill it and prints the summary. An error at any step is
 * returned at once, and the summary is printed only after writeGallery succeeds.
 */
#include "html_run.h"

#include <memory>
#include <sstream>

#include "catalogue/lock_file.h"
#include "catalogue_source.h"
#include "core/text_encoding.h"
#include "file_source.h"
#include "gallery_files.h"
#include "site_writer.h"

namespace gallery {

using host::Expected;

namespace {

std::string summaryOf(const GallerySummary& s, const std::string& dir) {
  std::ostringstream text;
  text << s.photos << (s.photos == 1 ? " photo, " : " photos, ") << s.records << " with records, "
       << s.dated << " dated: " << host::displayPath(dir, false) << "/index.html\n"
       << "thumbnails: " << s.made << " made, " << s.kept << " kept from earlier runs; " << s.partly
       << " shown in part, " << s.notShown << " not shown; " << s.removed
       << " files no page uses removed\n";
  return text.str();
}

// Takes the gallery's folder and writes the gallery of `source` into it, then its summary;
// whether every photo is shown.
Expected<bool> writeFrom(PhotoSource& source, const HtmlRequest& request, host::Output& out) {
  // Opened before writeGallery is called, so a folder that is refused ends the run with nothing
  // written by it.
  Expected<GalleryFolder> opened = GalleryFolder::open(
      request.dir,
      host::catalogue::noticeOfWaiting(host::displayPath(request.dir, false), "written"));
  if (!opened) return opened.error();
  GalleryFolder& folder = *opened;
  const Expected<GallerySummary> summary =
      writeGallery(source, folder, request.threads, request.showing);
  if (!summary) return summary.error();
  out.write(summaryOf(*summary, folder.dir()));
  out.flush();
  // Photos shown only in part do not make this false; they are counted apart, in `partly`.
  return summary->notShown == 0;
}

Expected<HtmlWritten> writeFromFiles(FilesToRead& files, HtmlRequest& request, host::Output& out) {
  // FileSource keeps a reference to the plug-in, so the pointer is declared before the source and
  // outlives it.
  const Expected<std::unique_ptr<host::Plugin>> plugin = host::Plugin::load(files.plugin);
  if (!plugin) return plugin.error();
  // A gallery written into the folder it shows would show its own thumbnails on the next run.
  FileSource source(**plugin, outsideOf(request.dir, std::move(files.inputs)), request.threads,
                    std::move(request.conditions));
  // The inputs and conditions have been moved out of the request by now; writeFrom uses only its
  // folder, thread count and `showing`.
  const Expected<bool> allShown = writeFrom(source, request, out);
  if (!allShown) return allShown.error();
  // allRead() starts out true, so it tells something only when asked after writeFrom has had the
  // photos read.
  return HtmlWritten{source.allRead(), *allShown};
}

Expected<HtmlWritten> writeFromCatalogue(const CatalogueToRead& catalogue, HtmlRequest& request,
                                         host::Output& out) {
  const Expected<std::unique_ptr<CatalogueSource>> source =
      CatalogueSource::open(catalogue.path, std::move(request.conditions));
  if (!source) return source.error();
  const Expected<bool> allShown = writeFrom(**source, request, out);
  if (!allShown) return allShown.error();
  // The value that writeFromFiles takes from allRead() is fixed at true here; a catalogue that
  // does not open has already returned its error.
  return HtmlWritten{true, *allShown};
}

}  // namespace

// Takes the request by value because both branches move parts out of it. An alternative added to
// `photos` needs its own branch, or std::get would throw.
Expected<HtmlWritten> writeHtml(HtmlRequest request, host::Output& out) {
  if (auto* files = std::get_if<FilesToRead>(&request.photos)) {
    return writeFromFiles(*files, request, out);
  }
  return writeFromCatalogue(std::get<CatalogueToRead>(request.photos), request, out);
}

}  // namespace gallery
