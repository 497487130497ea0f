// The catalogue the game's lookups see while the pack is read again: a lookup gets the old
// catalogue's answer or the new one's, whole, and the old one goes only once no lookup is
// in it.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

#include "catalogue/live_catalogue.h"
#include "scratch.h"
#include "threads.h"

namespace {

using testing_support::ScratchFolder;

std::unique_ptr<TextureCatalogue> loaded(const ScratchFolder& folder, const std::string& name,
                                         const std::string& bytes) {
  auto catalogue = std::make_unique<TextureCatalogue>();
  EXPECT_TRUE(catalogue->load(folder.write(name, bytes).string().c_str()));
  return catalogue;
}

TEST(LiveCatalogue, ALookupSeesTheCatalogueThatTookTheOldOnesPlace) {
  ScratchFolder folder;
  TextureCatalogue first;
  ASSERT_TRUE(first.load(folder.write("first.cfg", "1 = a.bmp\n2 = gone.bmp\n").string().c_str()));
  LiveCatalogue live(first);
  char name[LiveCatalogue::kNameSize];
  ASSERT_TRUE(live.fileFor("2", name));
  EXPECT_STREQ(name, "gone.bmp");
  live.replace(loaded(folder, "second.cfg", "1 = b.bmp\n3 = new.bmp\n"));
  const struct {
    const char* key;
    const char* name;  // null: not catalogued
  } kLookups[] = {{"1", "b.bmp"}, {"2", nullptr}, {"3", "new.bmp"}};
  for (const auto& lookup : kLookups) {
    EXPECT_EQ(live.fileFor(lookup.key, name), lookup.name != nullptr) << lookup.key;
    EXPECT_STREQ(name, lookup.name != nullptr ? lookup.name : "") << lookup.key;
  }
  EXPECT_EQ(first.size(), 0u) << "the first catalogue's memory goes once it is replaced";
  EXPECT_EQ(live.now().size(), 2u);
}

// A lookup held inside the catalogue it looks in while another thread replaces that one:
// the replacement must not go on, and free it, before the lookup is out.
TEST(CatalogueThreads, AReplacementWaitsForALookupInsideTheOldCatalogue) {
  ScratchFolder folder;
  TextureCatalogue first;
  ASSERT_TRUE(first.load(folder.write("first.cfg", "1 = a.bmp\n").string().c_str()));
  LiveCatalogue live(first);
  static std::atomic<int> stage;  // 1: a lookup is inside; 2: it may go on
  stage = 0;
  insideLookup = [] {
    stage = 1;
    while (stage.load() != 2) std::this_thread::yield();
  };
  std::atomic<bool> replaced{false};
  bool replacedWhileInside = false;
  bool found = false;
  char name[LiveCatalogue::kNameSize] = "";
  testing_support::runThreads(3, [&](int thread) {
    if (thread == 0) {
      found = live.fileFor("1", name);
      return;
    }
    while (stage.load() != 1) std::this_thread::yield();
    if (thread == 1) {
      live.replace(loaded(folder, "second.cfg", "1 = b.bmp\n"));
      replaced = true;
      return;
    }
    // Long enough for a replacement that does not wait to be done.
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
    while (!replaced && std::chrono::steady_clock::now() < until) std::this_thread::yield();
    replacedWhileInside = replaced;
    stage = 2;
  });
  insideLookup = nullptr;
  EXPECT_FALSE(replacedWhileInside) << "the old catalogue went while a lookup was in it";
  EXPECT_TRUE(found);
  EXPECT_STREQ(name, "a.bmp") << "the lookup begun before the replacement: the old answer";
  EXPECT_TRUE(live.fileFor("1", name));
  EXPECT_STREQ(name, "b.bmp");
}

// Under ThreadSanitizer and AddressSanitizer a catalogue freed under a lookup fails this.
TEST(CatalogueThreads, LookupsWhileTheCatalogueIsReplacedGetOneWholeAnswer) {
  ScratchFolder folder;
  TextureCatalogue first;
  ASSERT_TRUE(first.load(folder.write("a.cfg", "1 = a.bmp\n").string().c_str()));
  LiveCatalogue live(first);
  constexpr int kThreads = 4;
  constexpr int kReplacements = 1000;
  std::atomic<bool> done{false};
  std::atomic<int> wrong{0};
  testing_support::runThreads(kThreads, [&](int thread) {
    if (thread == 0) {
      for (int i = 0; i < kReplacements; ++i) {
        live.replace(loaded(folder, i % 2 ? "a.cfg" : "b.cfg", i % 2 ? "1 = a.bmp\n" : "1 = b.bmp\n"));
      }
      done = true;
      return;
    }
    char name[LiveCatalogue::kNameSize];
    for (int lookup = 0; !done; ++lookup) {
      if (!live.fileFor("1", name) ||
          (std::strcmp(name, "a.bmp") != 0 && std::strcmp(name, "b.bmp") != 0)) {
        ++wrong;
      }
      // Games look up once a texture is made, not all the time.
      if (lookup % 8 == 0) std::this_thread::yield();
    }
  });
  EXPECT_EQ(wrong, 0) << "lookups that got no whole answer";
}

}  // namespace
