#pragma once
// What the launcher tells the player: on its standard streams when someone can read them
// (a Command Prompt, a pipe, a file), in a message box when it was started without a
// console of anyone else's (from Explorer, a shortcut).
#include <string>

namespace launch {

// Decides, once and first, where the launcher speaks. A console Windows made for the
// launcher alone is closed, so that the game runs without a console window behind it.
void chooseWhereToSpeak();

void tell(const std::wstring& text);      // help and version
void complain(const std::wstring& text);  // an error
void report(const std::wstring& text);    // what stopped the game

// UTF-8 to UTF-16 and back, for texts that come from files and go to pipes.
std::wstring fromUtf8(const std::string& text);
std::string toUtf8(const std::wstring& text);

}  // namespace launch
