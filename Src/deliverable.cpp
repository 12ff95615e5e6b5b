// Anchor of the two shared libraries: their content comes whole from the static libraries.
namespace kdn {
const char *QuorvelPackageName() { return "Quorvel"; }
}  // namespace kdn
