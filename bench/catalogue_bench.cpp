// The catalogue: loading, with and without its index, against one read and one pass over the
// file's bytes; the load with the findings the module logs at start, against the load alone;
// lookups against a first-wins std::unordered_map; from 10 entries to a million. The files
// are written as a pack author's are: CR LF line ends and comments between the entries.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "catalogue/catalogue_findings.h"
#include "catalogue/texture_catalogue.h"
#include "floors.h"
#include "replace/catalogue_notes.h"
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

// Loading, against its floor: one read of the whole file into memory fresh from the system,
// as a load into an empty catalogue must obtain memory for what it keeps, and one pass over
// the bytes, finding every line end, with no rule applied and nothing else kept. With
// `touched`, the floor reads into memory touched before instead: the read and the pass
// alone, without the price of new memory that every first load pays. The game's start
// waits for the load alone: the module builds the index on a thread of its own. With
// `indexed` the index is built after the load on the same thread, as a first lookup made
// at once, or with no such thread, has it built.
void loadAgainstFloor(benchmark::State& state, bool touched, bool indexed = false) {
  const std::string path = catalogueFile(state.range(0));
  const auto size = static_cast<std::size_t>(std::filesystem::file_size(path));
  std::vector<char> kept(touched ? size : 0, 1);
  char* bytes = kept.data();
  double bytesPerEntry = 0;
  // Made and dropped outside the time: the module loads into an empty catalogue once.
  std::optional<TextureCatalogue> catalogue;
  catalogue.emplace();
  againstFloor(
      state, 1e-3, "floor_ms",
      [&] {
        benchmark::DoNotOptimize(catalogue->load(path.c_str()));
        if (indexed) catalogue->buildIndex();
        bytesPerEntry = static_cast<double>(catalogue->memoryBytes()) / static_cast<double>(catalogue->size());
      },
      [&] {
        if (!touched) bytes = static_cast<char*>(freshMemory(size));
        benchmark::DoNotOptimize(readFloor(path.c_str(), 0, bytes, size));
        benchmark::DoNotOptimize(countLineEnds(bytes, size));
      },
      [&] {
        catalogue.emplace();
        if (!touched) releaseFresh(bytes, size);
      });
  state.SetItemsProcessed(state.iterations() * state.range(0));
  state.counters["bytes/entry"] = bytesPerEntry;
}

void CatalogueLoad(benchmark::State& state) { loadAgainstFloor(state, false); }
void CatalogueLoadAgainstTouched(benchmark::State& state) { loadAgainstFloor(state, true); }
void CatalogueLoadAndIndex(benchmark::State& state) { loadAgainstFloor(state, false, true); }

// The module's load, its findings watching as at the game's start, against the same load
// without them: what telling the catalogue's own faults costs a sound pack.
void CatalogueLoadWithFindings(benchmark::State& state) {
  const std::string path = catalogueFile(state.range(0));
  std::optional<TextureCatalogue> watched, plain;
  watched.emplace();
  plain.emplace();
  againstFloor(
      state, 1e-3, "without_ms",
      [&] {
        CatalogueFindings findings(kMostCatalogueNotes);
        benchmark::DoNotOptimize(watched->load(path.c_str(), &findings));
        findings.finish();
        benchmark::DoNotOptimize(findings.findings().size());
      },
      [&] { benchmark::DoNotOptimize(plain->load(path.c_str())); },
      [&] {
        watched.emplace();
        plain.emplace();
      });
  state.SetItemsProcessed(state.iterations() * state.range(0));
}

BENCHMARK(CatalogueLoad)->Arg(100)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueLoadAgainstTouched)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueLoadWithFindings)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(CatalogueLoadAndIndex)->Arg(10000)->Arg(100000)->Arg(1000000)->UseManualTime()->Unit(benchmark::kMillisecond);

struct Loaded {
  TextureCatalogue catalogue;
  char lastKey[kKeyTextSize];
  explicit Loaded(std::int64_t entries) {
    catalogue.load(catalogueFile(entries).c_str());
    catalogue.buildIndex();  // not inside the first timed lookup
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
