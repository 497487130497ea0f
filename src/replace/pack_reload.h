#pragma once
// A pack that changes while the game runs shows at once, and the author's two keys work.
// Both are looked at on the game's own thread at the start of its DirectDraw calls, a few
// times a second at most, and worked between two of its calls: inside an entry, so the
// module's own calls into DirectDraw go straight through the trampolines.

// At the start of every call the module intercepts. Until it is time to look, one read of
// the clock.
void lookAtThePack() noexcept;

// Reads textures\config.cfg again, whole, into a catalogue that takes the old one's place
// once read; one that cannot be read now leaves the old one, and is tried again at the next
// look. Every live texture whose entry or file changed is made again from the game's own
// picture, by hand every catalogued one; a file not whole leaves its texture's last picture.
// folderChanged: something in textures\ was written since the last read.
void readThePackAgain(bool byHand, bool folderChanged = true) noexcept;

// Every texture shown as the game's own picture stretched, or, again, as the pack makes it.
void toggleGameOwn() noexcept;
