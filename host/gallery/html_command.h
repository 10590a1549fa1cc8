// exifac html: a static gallery of the category tree, with thumbnails.
#pragma once

namespace gallery {

// Runs `exifac html ARGS...`, argv[0] being "html"; returns the exit code.
int runHtml(int argc, char** argv);

}  // namespace gallery
