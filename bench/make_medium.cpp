// Writes a synthetic cadastral medium for the benchmarks: N survey areas with M marker
// photographs each (every third area JPEG, the others PDF), Shift_JIS XML at the 2016
// editions.
//
//   make_medium FOLDER [AREAS [PHOTOS]]     defaults: 100 areas, 200 photographs each
#include <cstdio>
#include <cstdlib>
#include <string>

#include "BenchMedia.h"

namespace {

int Count(const char* text, const char* what) {
    char* end = nullptr;
    const long value = std::strtol(text, &end, 10);
    if (*text == '\0' || *end != '\0' || value < 1 || value > 999) {
        std::fprintf(stderr, "make_medium: %s must be 1..999: %s\n", what, text);
        std::exit(2);
    }
    return static_cast<int>(value);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2 || argc > 4) {
        std::fprintf(stderr, "usage: make_medium FOLDER [AREAS [PHOTOS]]\n");
        return 2;
    }
    const int areas = argc > 2 ? Count(argv[2], "AREAS") : 100;
    const int photos = argc > 3 ? Count(argv[3], "PHOTOS") : 200;

    std::string error;
    if (!orvo::test::WriteMedium(orvo::bench::SyntheticMediumContents(areas, photos), argv[1],
                                 &error)) {
        std::fprintf(stderr, "make_medium: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
