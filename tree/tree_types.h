// The value types of tree hashing and of the hash manifest.
#pragma once

#include <map>
#include <set>
#include <string>

namespace tessel {

// A "/"-separated path below a root folder, as UTF-8 text. std::string
// compares as unsigned bytes, which is the order every map and set here
// keeps: "Z.lua" < "a.lua", "a.txt" < "a/b" < "a0".
using RelativeName = std::string;

// 128 upper-case hexadecimal characters of a BLAKE2b-512 digest.
using DigestText = std::string;

// Stands for a file that was not read because it is ignored.
extern const DigestText placeholder_digest;

using HashManifest = std::map<RelativeName, DigestText>;
using LocalSnapshot = std::map<RelativeName, DigestText>;
using IgnoredSet = std::set<RelativeName>;

}  // namespace tessel
