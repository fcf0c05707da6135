// The conversion tests' entry: GoogleTest's, and --max-level=N, which runs every test as on a
// processor that reaches level N at most (CI runs the tests once at level 3, as without AVX2).
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "conversion/primitives.h"

int main(int argc, char** argv) {
    ::testing::InitGoogleTest(&argc, argv);
    constexpr char kMaxLevel[] = "--max-level=";
    for (int i = 1; i < argc; ++i) {
        if (std::strncmp(argv[i], kMaxLevel, sizeof kMaxLevel - 1) != 0) {
            std::fprintf(stderr, "unknown argument %s\n", argv[i]);
            return 2;
        }
        prim::LimitProcessorLevel(std::atoi(argv[i] + sizeof kMaxLevel - 1));
        std::printf("processor level held at %d\n", prim::ProcessorLevel());
    }
    return RUN_ALL_TESTS();
}
