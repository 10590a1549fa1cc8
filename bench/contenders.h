// The contenders: each does one file's job (open the file or take its bytes, find the ten fields)
// and returns a number that depends on what it found, so that no work can be optimised away.
#pragma once

#include <cstddef>
#include <vector>

#include "bench/samples.h"

namespace exifac::bench {

enum class Mode { Memory, Path };

struct Contender {
  const char* name;
  Mode mode;
  std::size_t (*run)(const Sample& sample);
};

// Each adds its contenders to `out`; the plug-in's come first, as the others are measured
// against them.
void addPluginContenders(std::vector<Contender>& out);
void addLibexifContenders(std::vector<Contender>& out);
void addExiv2Contenders(std::vector<Contender>& out);
void addFloorContenders(std::vector<Contender>& out);

}  // namespace exifac::bench
