// Replays a fuzz target's corpus and a bounded batch of generated inputs, so
// every parser of outside input is exercised by the ordinary test run.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <random>
#include <vector>

// The libFuzzer entry point, defined by the target linked with this main. Its result is ignored: a
// target reports a failure by trapping or aborting, which ends the whole run.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

int main(int argc, char** argv)
{
    std::size_t replayed = 0;
    std::vector<std::vector<uint8_t>> seeds;
    if (argc > 1 && std::filesystem::is_directory(argv[1])) {
        // The iteration order is unspecified, so the fixed random seed repeats the same inputs
        // only while the files come in the same order.
        for (const auto& entry : std::filesystem::directory_iterator(argv[1])) {
            std::ifstream in(entry.path(), std::ios::binary);
            std::vector<uint8_t> bytes(
                (std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
            seeds.push_back(std::move(bytes));
            ++replayed;
        }
    }
    // Mutations of the seeds: flipped, cut and repeated bytes.
    std::mt19937 random(12345);
    // An empty seed keeps the modulo below from dividing by zero; inputs then grow from nothing
    // through the insert case.
    if (seeds.empty())
        seeds.push_back({});
    for (int round = 0; round < 20000; ++round) {
        std::vector<uint8_t> input = seeds[random() % seeds.size()];
        // One to eight edits: a draw of 15 leaves 7, so 8 edits.
        const int edits = 1 + random() % 8;
        for (int e = 0; e < edits; ++e) {
            switch (random() % 4) {
            case 0:
                if (!input.empty())
                    input[random() % input.size()] = static_cast<uint8_t>(random());
                break;
            case 1:
                input.insert(input.begin() + (input.empty() ? 0 : random() % input.size()),
                    static_cast<uint8_t>(random()));
                break;
            case 2:
                // The new length is at most one less than the old, so a cut always shortens.
                if (!input.empty())
                    input.resize(random() % input.size());
                break;
            default:
                if (!input.empty() && input.size() < 4096)
                    input.insert(input.end(), input.begin(), input.begin() + random() % input.size());
            }
        }
        LLVMFuzzerTestOneInput(input.data(), input.size());
    }
    // Reached only when no input failed; the empty stand-by seed is not counted.
    std::printf("replayed %zu corpus files and 20000 generated inputs\n", replayed);
    return 0;
}
