#pragma once
// The pack's files read whole in this game. One of them that is wrong when it is read again
// was written anew while the game ran (an author saving it, half written for a moment): it
// does not stop the game, as a file wrong from the start does; the texture keeps what it
// shows. A fixed table the game's threads fill without a lock; a file it has no room for
// counts as never read, and stops the game as before.

// path has been read whole.
void noteReadWhole(const char* path) noexcept;
// Whether path was read whole before in this game.
bool readWholeBefore(const char* path) noexcept;
// The log's line for such a file: what it is now, and that the texture keeps its picture.
void logWrongNow(const char* path, const char* what) noexcept;
