# Sourced by the clang sanitizer builds (tools/dev.sh, tools/ci/sanitize.sh): reports and
# suppressions need line tables and the full names of functions, inlined ones too (which line tables
# alone give unqualified); -O1 keeps stacks close to the source.
sanitizer_optimisation="-O1 -gline-tables-only -fdebug-info-for-profiling -DNDEBUG"
