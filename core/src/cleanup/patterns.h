#pragma once
// Path patterns with "*" inside components, and the inspection of one item on disk that is never
// fooled by a link: its extended-length form, its long name and the same-place test.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/no_follow.h"

namespace kes::cleanup {

using platform::ItemFacts;
using platform::OpenItem;

// The existing paths a pattern matches, in listing order; never an error.
std::vector<std::string> expand_pattern(std::string_view pattern);
// A listed name that is one path component. Windows names cannot hold a separator, but a host's may
// hold a backslash, and joined into a path a name such as x\..\.. would lead out of its folder.
bool single_component(std::string_view name);
// "*" stands for any run of characters; both texts are lower-cased fully first.
bool name_matches(std::string_view pattern, std::string_view name);
// "\\?\C:\…", "\\?\UNC\server\share\…", or the text itself when it already has that form.
std::string extended_path(std::string_view path);
// The path made absolute for the system (the text unchanged when that fails).
std::string absolute_path(std::string_view path);
Result<OpenItem> open_no_follow(std::string_view path, bool delete_access);
// The long path name of the extended-length form, else that form itself.
std::string long_path(std::string_view path);
bool same_path_text(std::string_view a, std::string_view b);
// The comparison form of a program's full path.
std::string program_path_key(std::string_view path);

// Metadata read following links describes a folder (a link-like reparse folder does not count).
bool is_folder_following(std::string_view path);
// The path is a real folder at the place it names: opened as itself, a directory, no reparse point,
// and its final path is its long path name. The open item when it is.
std::optional<OpenItem> open_same_place_folder(std::string_view path);

} // namespace kes::cleanup
