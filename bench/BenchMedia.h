// Synthetic media for the benchmarks: `areas` survey areas of 200 marker photographs each
// (every third area JPEG), written once per process into a temporary folder.
#pragma once

#include <string>

#include "FixtureMedia.h"

namespace orvo::bench {

inline constexpr int kPhotosPerArea = 200;

// `areas` areas named with CP932 characters ("①第7地区～㈱髙橋測量"), `photos` photographs
// each, every third area JPEG and the others PDF, at the 2016 editions.
test::MediumContents SyntheticMediumContents(int areas, int photos);

// The folder of the medium with `areas` areas of `photos` photographs each ("/" at the end);
// written on first use.
const std::string& SharedMedium(int areas, int photos = kPhotosPerArea);

// A fresh copy of that medium at `to` (removed first when present).
void CopyMedium(int areas, const std::string& to);

}  // namespace orvo::bench
