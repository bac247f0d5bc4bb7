// Replays saved inputs through one fuzz target without the fuzzing engine,
// so that every build runs the inputs that once failed.
//
// usage: replay FILE-OR-DIRECTORY...
// Each file is one input; a directory stands for the files in it, in name
// order (hidden files and README files skipped). Exit status 0 when every
// input ran; a failing input stops the program as it would stop the fuzzer.

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size);

namespace {

std::vector<std::filesystem::path> inputsOf(const std::filesystem::path &path) {
  std::vector<std::filesystem::path> inputs;
  if (!std::filesystem::is_directory(path)) {
    inputs.push_back(path);
    return inputs;
  }
  for (const auto &entry : std::filesystem::directory_iterator(path)) {
    const std::string name = entry.path().filename().string();
    if (entry.is_regular_file() && name[0] != '.' && name.rfind("README", 0) != 0)
      inputs.push_back(entry.path());
  }
  std::sort(inputs.begin(), inputs.end());
  return inputs;
}

} // namespace

int main(int argc, char **argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: %s FILE-OR-DIRECTORY...\n", argv[0]);
    return 2;
  }
  int count = 0;
  for (int k = 1; k < argc; ++k) {
    if (!std::filesystem::exists(argv[k])) {
      std::fprintf(stderr, "%s: no such file or directory\n", argv[k]);
      return 2;
    }
    for (const auto &input : inputsOf(argv[k])) {
      std::ifstream file(input, std::ios::binary);
      const std::string bytes((std::istreambuf_iterator<char>(file)),
                              std::istreambuf_iterator<char>());
      if (!file.good() && !file.eof()) {
        std::fprintf(stderr, "%s: cannot read\n", input.c_str());
        return 2;
      }
      std::fprintf(stderr, "replaying %s\n", input.c_str());
      LLVMFuzzerTestOneInput(reinterpret_cast<const uint8_t *>(bytes.data()), bytes.size());
      ++count;
    }
  }
  std::fprintf(stderr, "%d inputs replayed\n", count);
  return 0;
}
