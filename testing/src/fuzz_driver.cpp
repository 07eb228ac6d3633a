// Bounded fuzzing without libFuzzer: runs LLVMFuzzerTestOneInput over a corpus folder, then over
// seeded random mutations of it (bit flips, cuts, inserted and repeated bytes) for a fixed number
// of rounds. Built with every compiler so the tests always run the fuzz entry points; a clang
// build with CORVANE_FUZZ=ON links the real libFuzzer instead.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

std::vector<uint8_t> mutate(std::vector<uint8_t> input, std::mt19937& rng) {
    std::uniform_int_distribution<int> kind(0, 5);
    int steps = 1 + static_cast<int>(rng() % 4);
    for (int s = 0; s < steps; ++s) {
        size_t size = input.size();
        switch (kind(rng)) {
            case 0:  // flip a bit
                if (size) input[rng() % size] ^= static_cast<uint8_t>(1u << (rng() % 8));
                break;
            case 1:  // cut the tail
                if (size) input.resize(rng() % size);
                break;
            case 2:  // insert a random byte
                input.insert(input.begin() + (size ? rng() % (size + 1) : 0), static_cast<uint8_t>(rng()));
                break;
            case 3:  // set a byte to an interesting value
                if (size) {
                    static const uint8_t values[] = {0, 1, 0x7F, 0x80, 0xFF, '<', '>', '"', '\n', '&'};
                    input[rng() % size] = values[rng() % sizeof(values)];
                }
                break;
            case 4:  // repeat a slice
                if (size) {
                    size_t from = rng() % size;
                    size_t len = 1 + rng() % std::min<size_t>(size - from, 64);
                    std::vector<uint8_t> slice(input.begin() + from, input.begin() + from + len);
                    input.insert(input.begin() + from, slice.begin(), slice.end());
                }
                break;
            default:  // overwrite four bytes with a large number
                if (size >= 4) {
                    size_t at = rng() % (size - 3);
                    uint32_t v = (rng() % 2) ? 0xFFFFFFFFu : static_cast<uint32_t>(rng());
                    for (int i = 0; i < 4; ++i) input[at + i] = static_cast<uint8_t>(v >> (8 * i));
                }
                break;
        }
    }
    return input;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) {
        std::fprintf(stderr, "usage: %s CORPUS_DIR [ROUNDS]\n", argv[0]);
        return 2;
    }
    long rounds = argc > 2 ? std::strtol(argv[2], nullptr, 10) : 20000;
    std::vector<std::vector<uint8_t>> corpus;
    std::error_code ec;
    for (const auto& entry : std::filesystem::directory_iterator(argv[1], ec)) {
        if (!entry.is_regular_file()) continue;
        std::ifstream in(entry.path(), std::ios::binary);
        corpus.emplace_back(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    corpus.emplace_back();  // the empty input always runs
    for (const auto& input : corpus) LLVMFuzzerTestOneInput(input.data(), input.size());
    std::mt19937 rng(12345);
    for (long r = 0; r < rounds; ++r) {
        auto input = mutate(corpus[rng() % corpus.size()], rng);
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    std::printf("%zu corpus inputs and %ld mutations ran\n", corpus.size(), rounds);
    return 0;
}
