// The catalogue: loading against a loader that only reads, splits and keeps the lines, and
// lookups against a first-wins std::unordered_map, from 10 entries to a million. The files
// are written as a pack author's are: CR LF line ends and comments between the entries.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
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

std::uint32_t keyNumber(std::int64_t entry) { return 0x10000000u + static_cast<std::uint32_t>(entry); }

std::string catalogueFile(std::int64_t entries) {
  const auto path = std::filesystem::temp_directory_path() /
                    ("texlift-catalogue-bench-" + std::to_string(entries) + ".cfg");
  if (!std::filesystem::exists(path)) {
    std::FILE* file = std::fopen(path.string().c_str(), "wb");
    std::fputs("; texture pack for the benchmark\r\n; fingerprint = file name\r\n", file);
    for (std::int64_t i = 0; i < entries; ++i) {
      const auto number = static_cast<long long>(i);
      if (i % 10 == 0) std::fprintf(file, "\r\n; textures %lld and on\r\n", number);
      std::fprintf(file, "%x = texture_%06lld.bmp\r\n", keyNumber(i), number);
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

// The floor: the same file read in the same blocks into room set aside for all of it, and
// every line end found, with no rule applied.
void CatalogueLoadFloor(benchmark::State& state) {
  const std::string path = catalogueFile(state.range(0));
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  for (auto _ : state) {
    std::unique_ptr<char[]> kept(new char[size]);
    std::FILE* file = std::fopen(path.c_str(), "rb");
    std::size_t used = 0;
    std::size_t read;
    std::size_t lines = 0;
    while ((read = std::fread(kept.get() + used, 1, std::min(kCatalogueBlockBytes, size - used), file)) > 0) {
      for (std::size_t i = used; i < used + read; ++i) lines += kept[i] == '\n';
      used += read;
    }
    std::fclose(file);
    benchmark::DoNotOptimize(kept.get());
    benchmark::DoNotOptimize(lines);
  }
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(CatalogueLoad)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueLoadFloor)->Arg(100)->Arg(10000)->Arg(100000)->Unit(benchmark::kMillisecond);

struct Loaded {
  TextureCatalogue catalogue;
  char lastKey[kKeyTextSize];
  explicit Loaded(std::int64_t entries) {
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
