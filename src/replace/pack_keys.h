#pragma once
// The pack author's two keys, read on the game's own thread during its DirectDraw calls:
// one shows every texture as the game's own would look without the pack and back, one
// reads the pack again. Chords of Ctrl and Shift with a function key, which games of the
// time leave alone; a chord counts once for each time it is pressed down.

constexpr int kVirtualShift = 0x10;
constexpr int kVirtualControl = 0x11;
constexpr int kVirtualF11 = 0x7A;
constexpr int kVirtualF12 = 0x7B;

// How the log and the README name them.
constexpr char kCompareKeyName[] = "Ctrl+Shift+F11";
constexpr char kReloadKeyName[] = "Ctrl+Shift+F12";

enum class PackKey { none, compare, reload };

// Names the keys in texlift.log, among its first lines.
void logPackKeys() noexcept;

class PackKeys {
 public:
  // The chord pressed down since the last look, if any. While Ctrl is not held, one look at
  // the keyboard.
  PackKey look() noexcept;

 private:
  bool compareDown_ = false;
  bool reloadDown_ = false;
};
