// A stand-in game function for tests: built like game code, so it lands in
// the game code section.
extern "C" int zp2_fixture_game_add(int a, int b) { return a + b; }
