/* A program outside the project, linked against the installed library: prints the attribute
 * names that acGetAC gives for the JPEG file named on the command line, one a line, as the
 * plug-in's code page 932 bytes. */
#include <exifac.h>
#include <stdio.h>

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: %s FILE\n", argv[0]);
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (!file || fseek(file, 0, SEEK_END) != 0) {
    perror(argv[1]);
    return 1;
  }
  const long size = ftell(file);
  fclose(file);

  PIState state = {0};
  state.flags = PI_FLAG_PATH | PI_FLAG_SIZE;
  state.path = argv[1];
  state.size = (uint32_t)size;
  AC* ac = acGetAC(&state, NULL);
  if (!ac) {
    fprintf(stderr, "%s: no record\n", argv[1]);
    return 1;
  }
  for (uint32_t i = 0; i < acGetAttNum(ac); ++i) puts(acGetAttName(ac, i));
  acReleaseAC(ac);
  return 0;
}
