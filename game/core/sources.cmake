# The game core: runtime helpers, heap and ROM reads.
list(APPEND ZP2_GAME_SOURCES)
