/*
 * Takes the arguments of the gallery command through to the written gallery. run parses them into
 * HtmlOptions, turns the condition texts into Conditions, builds an HtmlRequest and passes it to
 * writeHtml with the standard output. The photos come from one of two sources: the files and
 * folders named, or the catalogue when none is named. The display size and the choice for
 * originals are checked inside the parse and converted again for the request, which relies on that
 * check. The exit code is formed last, from what writeHtml reports and whether the output could be
 * finished.
 */
#include "commands.h"

#include <CLI/CLI.hpp>

#include "command_line.h"
#include "error_exit.h"
#include "gallery/html_run.h"
#include "gallery/site_pages.h"
#include "options.h"
#include "report/output.h"
#include "thumbnail/thumbnail.h"

namespace gallery {

namespace {

// What CLI11 fills. The display size and the originals stay texts here, so that the parse can
// refuse a wrong value with a message of its own and the defaults pass the same check as a value
// typed.
struct HtmlOptions {
  std::string dir;
  // The files to read, how, and the threads, as the tool itself takes them.
  host::Options files;
  // Read only when the photos are the catalogue's; the parse refuses it beside a FILE or a list of
  // files.
  std::string db;
  host::catalogue::ConditionTexts conditions;
  std::string displaySize = std::to_string(thumbnail::kDisplaySide);
  std::string originals = "link";

  // No FILE: the photos are the catalogue's.
  bool fromCatalogue() const { return files.operands.empty() && files.pathList.empty(); }
};

// The help's end, with the limits as the thumbnailer holds them.
std::string footer() {
  // The shift divides by 1,048,576 and drops the rest: 3,145,728 bytes show as 3 MiB, and so does
  // anything below 4 MiB from there.
  const auto mib = [](std::uint64_t bytes) { return std::to_string(bytes >> 20) + " MiB"; };
  // The raw strings are cut wherever a number goes in, and the blanks around the number belong to
  // the pieces. The bracket right before a closing quote ends the string and is not printed: one
  // piece stops after "thumbnails (" and the next brings " a page)," after the number.
  return R"(The photos:
  FILEs and folders are read through the plug-in as exifac --tree reads them (files
  inside DIR left out); without any, the photos are those of the catalogue that
  exifac index keeps (--db, or the default one). --where keeps the photos whose
  records meet its condition, as exifac find takes it (exifac find --help), and
  --where-not those that fail it, in the tree, the grids and the pages alike.

)" + std::string(host::kFoldersHelp) +
         R"(The gallery:
  DIR/index.html is the category tree, as exifac tree and --tree count it, beside
  the years of capture; each value leads to a grid of thumbnails ()" +
         std::to_string(kPhotosPerPage) + R"( a page),
  each photo to a page of its own with the original and its whole record. Every
  grid and the chain of photo pages (previous, next, and up to the photo's day)
  follow one order: by capture time, then by path, the photos with no capture time
  last. The timeline: DIR/t/YYYY.html (months), t/YYYY-MM.html (days),
  t/YYYY-MM-DD.html (the day's photos) and t/undated.html. It opens from disk in a
  browser: no server, no network, no script needed (one small script, allowed by
  its digest, lets the arrow keys follow previous and next and Esc go up). A rerun
  replaces the pages, makes only the thumbnails, display copies and copies of
  originals that are missing and removes those no page uses any more. DIR must be
  new, empty, or an earlier gallery.

Display copies and originals:
  a photo's page shows DIR/display/KEY.jpg, at most --display-size pixels long
  (made from the thumbnail's decoding, upright, quality 85, with the file's ICC
  profile unless CMYK; a new size makes them again). --originals link links the
  original where it lies; copy copies it into DIR/originals (whole or not at all)
  for download; none gives no link. With copy or none every link stays inside DIR,
  so the gallery works copied anywhere; --display-size 0 shows the original (or
  the thumbnail with none).

Thumbnails (at most )" +
         std::to_string(thumbnail::kThumbnailSide) +
         R"( pixels, upright by the Exif orientation, in DIR/thumbs):
  a file that decodes in part shows what decoded; one that does not decode gets a
  placeholder with the cause. On every run, the thumbnails kept from an earlier one
  included, each is named on standard error in the gallery's order:
    "exifac html: PATH: not shown: CAUSE"
    "exifac html: PATH: shown in part: CAUSE"
  CMYK files show in their colours. Refused before decoding: files over
  )" + mib(thumbnail::kMostFileBytes) +
         R"(; images over )" + std::to_string(thumbnail::kDecoderLimits.pixels / 1'000'000) +
         R"( million pixels; progressive images whose coefficients
  take over )" +
         mib(thumbnail::kDecoderLimits.coefficientBytes) + R"(; more than )" +
         std::to_string(thumbnail::kMostScans) + R"( scans; scans that decode over )" +
         std::to_string(thumbnail::kDecoderLimits.blockScans / 1'000'000) + R"( million
  blocks in all ()" +
         std::to_string(thumbnail::kDecoderLimits.blockScans / thumbnail::kArithmeticBlockCost) +
         R"( if arithmetic-coded). The thumbnails being made at one time
  hold at most )" +
         mib(thumbnail::kDecoderMemoryBytes) +
         R"( of files, coefficients and pixels; the others wait.

The summary, on standard output: the photos, those with records and those dated;
the photos whose thumbnails were made and kept; those shown in part and not shown;
the files no page uses any more, removed.

Exit codes:
  0  every file was read, every photo shown and the gallery written (a photo
     shown in part is no error)
  1  the gallery was written but some file could not be read or some photo is not
     shown (each named on standard error), or the gallery could not be written
  2  usage error, a DIR that is not a gallery, no catalogue, a list of files that
     cannot be read, or a plug-in that cannot be loaded

Examples:
  exifac html -o gallery -r photos/   then open gallery/index.html
  exifac html -o gallery --where date=2024   the catalogue's photos of 2024)";
}

// The allowed values as the error message names them, from the same constants that displaySideOf
// tests, so that the message and the check agree.
std::string displaySizeValues() {
  return "0 or " + std::to_string(thumbnail::kLeastDisplaySide) + " to " +
         std::to_string(thumbnail::kMostDisplaySide);
}

// The display copies' side that `value` asks for; none when it asks for no side allowed.
std::optional<std::uint32_t> displaySideOf(const std::string& value) {
  // The length is tested before the conversion, so stoul has four digits at most and cannot
  // overflow. Leading zeros count towards the length: 0100 is read as 100, while 00100 is refused.
  // A sign, a blank or a decimal point fails the digit test.
  if (value.empty() || value.size() > 4 ||
      value.find_first_not_of("0123456789") != std::string::npos) {
    return std::nullopt;
  }
  const auto side = static_cast<std::uint32_t>(std::stoul(value));
  // Zero lies outside the range but is let through, since it asks for no display copies. The
  // caller must tell it from an empty result, which means a value refused.
  if (side != 0 && (side < thumbnail::kLeastDisplaySide || side > thumbnail::kMostDisplaySide)) {
    return std::nullopt;
  }
  return side;
}

// The match is exact, case included: copy is taken, Copy gives no value.
std::optional<Originals> originalsOf(const std::string& value) {
  constexpr std::pair<std::string_view, Originals> kNames[] = {
      {"link", Originals::Link}, {"copy", Originals::Copy}, {"none", Originals::None}};
  for (const auto& [name, originals] : kNames) {
    if (value == name) return originals;
  }
  return std::nullopt;
}

// Fills `options`; the exit code when the run ends here (--help, a usage error).
std::optional<int> parseHtmlOptions(int argc, char** argv, HtmlOptions& options) {
  CLI::App app(
      "Writes a static gallery of the category tree with thumbnails: every view a page\n"
      "of its own that opens from disk in any browser.",
      "exifac html");
  app.footer(footer());
  // Set before the parse, so that it stays in place when no number of jobs is given.
  options.files.threads = host::defaultThreadCount();
  app.add_option("-o,--output", options.dir,
                 "the gallery's folder (new, empty, or an earlier gallery)")
      ->required()
      ->type_name("DIR");
  // These operands decide where the photos come from: with none here and no list of files,
  // fromCatalogue is true.
  app.add_option("FILE", options.files.operands, "files to read, or folders whose photos are read")
      ->type_name("");
  host::catalogue::addCatalogueOption(app, options.db);
  // The operands are files in this command, so the conditions need options of their own instead of
  // addConditionOptions. One value for each use keeps a FILE out of them: in --where date=2024
  // photos/ the folder stays an operand.
  app.add_option("--where", options.conditions.met,
                 "only the photos whose records meet this condition, as exifac find takes it "
                 "(again for more)")
      ->allow_extra_args(false)
      ->type_name("CONDITION");
  app.add_option("--where-not", options.conditions.failed,
                 "only the photos whose records fail this condition (again for more)")
      ->allow_extra_args(false)
      ->type_name("CONDITION");
  app.add_flag("-r,--recursive", options.files.recursive, "read the photos of sub-folders too");
  host::addPathListOptions(app, options.files.pathList, options.files.nulSeparated);
  host::addPluginOption(app, options.files.plugin);
  host::addJobsOption(
      app, options.files.threads,
      "files read and thumbnails made at the same time (default: the number of cores)");
  app.add_option("--display-size", options.displaySize,
                 "the display copies' longer side at most, " +
                     std::to_string(thumbnail::kLeastDisplaySide) + " to " +
                     std::to_string(thumbnail::kMostDisplaySide) + " (default " +
                     std::to_string(thumbnail::kDisplaySide) + "); 0 for none")
      ->type_name("PIXELS");
  app.add_option("--originals", options.originals,
                 "link (default): the pages link the originals where they are; copy: into the "
                 "gallery; none: no link")
      ->type_name("link|copy|none");
  // CLI11 calls this at the end of the parse, once the options are filled, which the test across
  // --db and FILE needs. A ValidationError thrown here leaves the parse in the way of CLI11's own
  // errors. The lambda holds `options` by reference, which is valid because the parse ends before
  // this function returns.
  app.callback([&] {
    // This test and the next one are what allow requestOf to use both values without looking
    // whether they exist. A value let through here that the conversion refuses would make it read
    // an empty optional.
    if (!displaySideOf(options.displaySize)) {
      throw CLI::ValidationError("--display-size", displaySizeValues());
    }
    if (!originalsOf(options.originals)) {
      throw CLI::ValidationError("--originals", "link, copy or none");
    }
    // A catalogue and files would be two sources for one gallery, and the request holds one.
    // Without --db, naming files is enough to leave the catalogue aside.
    if (!options.db.empty() && !options.fromCatalogue()) {
      throw CLI::ValidationError("--db", "takes no FILE: the photos are the catalogue's");
    }
  });
  return host::catalogue::parseCommand(app, argc, argv);
}

// The request of the options parsed, with the conditions: the files named are read here.
host::Expected<HtmlRequest> requestOf(HtmlOptions& options,
                                      std::vector<host::catalogue::Condition> conditions) {
  HtmlRequest request;
  request.conditions = std::move(conditions);
  request.dir = options.dir;
  request.threads = options.files.threads;
  // Both optionals hold a value, because the callback of the parse ended the run for the texts
  // that give none.
  request.showing = {*displaySideOf(options.displaySize), *originalsOf(options.originals)};
  // The source is chosen here. The catalogue needs its path only; the files need the plug-in's
  // places too, since their records are still to be read.
  if (options.fromCatalogue()) {
    host::Expected<std::string> path = host::catalogue::cataloguePath(options.db);
    if (!path) return path.error();
    // Both branches fill the same member, and its type tells writeHtml which source to use.
    request.photos = CatalogueToRead{std::move(*path)};
    return request;
  }
  host::Expected<std::vector<host::Input>> inputs = host::inputsOf(options.files);
  if (!inputs) return inputs.error();
  request.photos = FilesToRead{host::pluginPlaces(options.files.plugin), std::move(*inputs)};
  return request;
}

int run(int argc, char** argv) {
  HtmlOptions options;
  if (const std::optional<int> code = parseHtmlOptions(argc, argv, options)) return *code;
  // Parsed before the request is built, so that a mistyped condition ends the run before the files
  // named are gathered.
  host::Expected<std::vector<host::catalogue::Condition>> conditions =
      host::catalogue::parseConditions(options.conditions);
  if (!conditions) return host::exitWith(conditions.error(), "html");
  host::Expected<HtmlRequest> request = requestOf(options, std::move(*conditions));
  // No command name is passed here, so an error from the catalogue's path or the list of files
  // starts with plain exifac, while those of the conditions and of the writing can name html.
  if (!request) return host::exitWith(request.error());
  host::Output out(stdout, true);
  const host::Expected<HtmlWritten> written = writeHtml(std::move(*request), out);
  if (!written) return host::exitWith(written.error(), "html");
  // Zero needs both: a gallery whose files were all read but with one photo not shown still ends
  // with kSomeNotRead. An error while finishing the output takes the place of either code.
  return host::finishOutput(
      out, written->allRead && written->allShown ? host::kAllRead : host::kSomeNotRead);
}

}  // namespace

}  // namespace gallery

// Memory that runs out ends the run in main, as it does every command's.
int host::htmlMain(int argc, char** argv) {
  return gallery::run(argc, argv);
}
