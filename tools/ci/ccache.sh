# Sourced by the build scripts, with $root set to the tree: ccache's settings, so that a build
# finds its compiles again from any clone of the tree and from any earlier run.
# - Paths under the tree are taken relative to it, and the working folder, which debug information
#   names, is left out of the hash.
# - __DATE__ and __TIME__ do not make a compile a miss: JUCE's core module holds them (for
#   Time::getCompilationDate, which nothing of ours calls), and every compile of it would miss.
# ccache's default size (5 GB) holds every build folder of the test command many times over.
export CCACHE_BASEDIR="$root" CCACHE_NOHASHDIR=1 CCACHE_SLOPPINESS=time_macros
