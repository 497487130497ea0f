// The catalogue: loading against a loader that only reads, splits and keeps the lines, and
// lookups against a first-wins std::unordered_map, from 10 entries to a million. The files
// are written as a pack author's are: CR LF line ends and comments between the entries.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_reader.h"
#include "catalogue/texture_catalogue.h"
#include "replace/fingerprint.h"

namespace {

std::uint32_t keyNumber(long entry) { return 0x10000000u + static_cast<std::uint32_t>(entry); }

std::string catalogueFile(long entries) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("texlift-catalogue-bench-" + std::to_string(entries) + ".cfg");
  if (!std::filesystem::exists(path)) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    std::fputs("; texture pack for the benchmark\r\n; fingerprint = file name\r\n", file);
    for (long i = 0; i < entries; ++i) {
      if (i % 10 == 0) std::fprintf(file, "\r\n; textures %ld and on\r\n", i);
      std::fprintf(file, "%x = texture_%06ld.bmp\r\n", keyNumber(i), i);
    }
    std::fclose(file);
  }
  return path.string();
}

void CatalogueLoad(benchmark::State& state) {
  const std::string path = catalogueFile(state.range(0));
  double bytesPerEntry = 0;
  for (auto _ : state) {
    TextureCatalogue catalogue;
    benchmark::DoNotOptimize(catalogue.load(path.c_str()));
    bytesPerEntry = static_cast<double>(catalogue.memoryBytes()) / static_cast<double>(catalogue.size());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["bytes/entry"] = bytesPerEntry;
}

// The floor: the same file read in the same blocks, split at each LF and kept whole in room
// set aside for it, with no rule applied.
void CatalogueLoadFloor(benchmark::State& state) {
  const std::string path = catalogueFile(state.range(0));
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::vector<char> block(kCatalogueBlockBytes);
  for (auto _ : state) {
    std::unique_ptr<char[]> kept(new char[size]);
    std::vector<std::uint32_t> starts;
    starts.reserve(static_cast<std::size_t>(state.range(0)) * 2);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::size_t used = 0;
    std::size_t read;
    while ((read = std::fread(block.data(), 1, block.size(), file)) > 0) {
      char* from = kept.get() + used;
      std::memcpy(from, block.data(), read);
      const char* end = from + read;
      for (const char* at = from;
           (at = static_cast<const char*>(std::memchr(at, '\n', static_cast<std::size_t>(end - at)))) != nullptr;
           ++at) {
        starts.push_back(static_cast<std::uint32_t>(at + 1 - kept.get()));
      }
      used += read;
    }
    std::fclose(file);
    benchmark::DoNotOptimize(kept.get());
    benchmark::DoNotOptimize(starts.data());
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(CatalogueLoad)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueLoadFloor)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct Loaded {
  TextureCatalogue catalogue;
  char lastKey[kKeyTextSize];
  explicit Loaded(long entries) {
    catalogue.load(catalogueFile(entries).c_str());
    writeKeyText(keyNumber(entries - 1), lastKey);
  }
};

// A key that is not there: the unlock's worst case before, when every lookup walked the list.
void CatalogueLookupMiss(benchmark::State& state) {
  const Loaded loaded(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(loaded.catalogue.fileFor("fedcba98"));
}

void CatalogueLookupLast(benchmark::State& state) {
  const Loaded loaded(state.range(0));
  for (auto _ : state) benchmark::DoNotOptimize(loaded.catalogue.fileFor(loaded.lastKey));
}

// The floor for a lookup: the standard library's hash table over the same keys, the first
// entry of each kept.
void CatalogueLookupMissFloor(benchmark::State& state) {
  const Loaded loaded(state.range(0));
  std::vector<std::string> keys;
  std::vector<std::string> names;
  for (std::size_t i = 0; i < loaded.catalogue.size(); ++i) {
    keys.push_back(loaded.catalogue.entry(i).key);
    names.push_back(loaded.catalogue.entry(i).fileName);
  }
  std::unordered_map<std::string_view, const char*> index;
  for (std::size_t i = 0; i < keys.size(); ++i) index.emplace(keys[i], names[i].c_str());
  for (auto _ : state) {
    const auto found = index.find(std::string_view("fedcba98", std::strlen("fedcba98")));
    benchmark::DoNotOptimize(found == index.end() ? nullptr : found->second);
  }
}

BENCHMARK(CatalogueLookupMiss)->Arg(10)->Arg(100)->Arg(100000)->Arg(1000000);
BENCHMARK(CatalogueLookupLast)->Arg(10)->Arg(100)->Arg(100000)->Arg(1000000);
BENCHMARK(CatalogueLookupMissFloor)->Arg(10)->Arg(100000)->Arg(1000000);

}  // namespace

BENCHMARK_MAIN();
